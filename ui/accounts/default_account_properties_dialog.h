#pragma once
#include <QDialog>

#include <memory>

class TfraAccountEventsInfo;
class TfraAccountGeneralAdvancedInfo;
class TfraAccountMailProgramInfo;
class TfraAccountReceiveMessagesInfo;
namespace Ui {
class TfrmDefaultAccountProperties;
}

// The properties a new account starts with: how mail is read, the mail program, the
// events and the timeout.
class TfrmDefaultAccountProperties : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDefaultAccountProperties(QWidget* parent = nullptr);
    ~TfrmDefaultAccountProperties() override;

    // Saving added a mail program.
    bool ProgramsChanged() const { return ProgramsAdded; }

private:
    void btnOKClick();

    std::unique_ptr<Ui::TfrmDefaultAccountProperties> Form;
    TfraAccountReceiveMessagesInfo* ReceiveMessages;
    TfraAccountMailProgramInfo* MailProgram;
    TfraAccountEventsInfo* Events;
    TfraAccountGeneralAdvancedInfo* Advanced;
    bool ProgramsAdded = false;
};
