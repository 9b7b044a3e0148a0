#pragma once
#include "storage/account_record.h"

#include <QDialog>

#include <cstdint>
#include <memory>

class QLineEdit;
class TfraAccountCheckingInfo;
class TfraAccountCommonInfo;
class TfraAccountConnectionInfo;
class TfraAccountEventsInfo;
class TfraAccountGeneralAdvancedInfo;
class TfraAccountMailProgramInfo;
class TfraAccountMailServerInfo;
class TfraAccountReceiveMessagesInfo;
class TfraAccountWebpageInfo;
namespace Ui {
class TfrmAccountProperties;
}

// Every setting of one account on eight tabs. A field that fails its check brings its
// tab forward.
class TfrmAccountProperties : public QDialog {
    Q_OBJECT
public:
    // focusPassword: open on the server tab with the focus in the password box.
    TfrmAccountProperties(QWidget* parent, bool focusPassword, std::int32_t accountId);
    ~TfrmAccountProperties() override;

    // Saving added a mail program or web page.
    bool ProgramsChanged() const { return ProgramsAdded; }

private:
    void btnOKClick();
    bool ValidatePort(QLineEdit* edit, int message, std::int32_t& port);

    std::unique_ptr<Ui::TfrmAccountProperties> Form;
    TfraAccountCommonInfo* Common;
    TfraAccountMailServerInfo* MailServer;
    TfraAccountConnectionInfo* Connection;
    TfraAccountCheckingInfo* Checking;
    TfraAccountReceiveMessagesInfo* ReceiveMessages;
    TfraAccountMailProgramInfo* MailProgram;
    TfraAccountWebpageInfo* Webpage;
    TfraAccountEventsInfo* Events;
    TfraAccountGeneralAdvancedInfo* Advanced;
    TAccountRecord Account;
    std::int32_t Id;
    bool ProgramsAdded = false;
};
