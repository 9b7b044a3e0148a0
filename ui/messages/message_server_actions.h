#pragma once
#include <QObject>

#include <cstdint>
#include <functional>

class QAction;
class QString;
class QTreeView;
class QWidget;
class TCheckAccounts;
class TInboxFile;
class TMessageActions;
class TMessageListModel;
class TMessageViews;

// The Message menu's commands that send mail about the one selected message or read it
// again: error message, complaint, forward, report spam and read again. Each hands one
// request to the check scheduler; what the request does comes back through the check.
class TMessageServerActions : public QObject {
    Q_OBJECT
public:
    // The actions go into the Message menu before select all. window: the owner of the
    // dialogs; ask: a question of the window, true for Yes.
    TMessageServerActions(TMessageActions& actions, QTreeView& list, TMessageListModel& model, TMessageViews& views,
                          TCheckAccounts& checks, QWidget& window, std::function<bool(const QString&)> ask);

    QAction* SendErrorMessage;
    QAction* Complain;
    QAction* Forward;
    QAction* Retrieve;
    QAction* ReportSpam;

private:
    void UpdateEnabling();
    // The inbox file of the one selected row and the row's position; null when not
    // exactly one row is selected or its account is gone.
    TInboxFile* SelectedMessage(std::int64_t& position) const;
    void SendErrorMessageNow();
    void SendReportSpam();
    // Opens the dialog made for the selected row; OK hands its request to the scheduler.
    template <class TDialog>
    void RunDialog();

    TMessageActions& Actions;
    QTreeView& List;
    TMessageListModel& Model;
    TMessageViews& Views;
    TCheckAccounts& Checks;
    QWidget& Window;
    std::function<bool(const QString&)> Ask;
};
