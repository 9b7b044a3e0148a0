#pragma once
#include <QDialog>

#include <memory>

class QAction;
class TFiltersFile;
class TRuleList;
namespace Ui {
class frmFriends;
}

// The friends manager: one list of the friend addresses, domains and mailing lists.
// Every change goes to the filters file at once; when the window goes after a change,
// the filters file is rewritten in evaluation order.
class TfrmFriends : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFriends(QWidget* parent = nullptr);
    ~TfrmFriends() override;

    bool Modified() const { return IsModified; }
    TRuleList* List() const { return lvwFriend; }

    void done(int result) override;

private:
    void Refill();
    void UpdateEnabling();
    void Add();
    void Properties();
    void Delete();
    void Find();
    void Backup();
    void Import();

    std::unique_ptr<Ui::frmFriends> Form;
    std::unique_ptr<TFiltersFile> File;
    TRuleList* lvwFriend;
    QAction* PropertiesAction;
    QAction* DeleteAction;
    QAction* FindAction;
    bool IsModified = false;
};
