/*
 * Edits one stored account. The frames are put on the tabs, filled from the record found by Id,
 * and copied back into that record on OK. The constructor loads every frame before anything is
 * checked. btnOKClick runs each frame's check in tab order and stops at the first failure. Only
 * when all pass does it write the frames and the two port boxes into Account and hand it to
 * TAccountsFile. ValidatePort parses a port box and, on bad text, brings the advanced tab forward.
 */
#include "ui/accounts/account_properties_dialog.h"

#include "storage/accounts_file.h"
#include "storage/program_record.h"
#include "ui/accounts/account_advanced_title_info_frame.h"
#include "ui/accounts/account_checking_info_frame.h"
#include "ui/accounts/account_common_info_frame.h"
#include "ui/accounts/account_connection_info_frame.h"
#include "ui/accounts/account_events_info_frame.h"
#include "ui/accounts/account_general_advanced_info_frame.h"
#include "ui/accounts/account_mail_program_info_frame.h"
#include "ui/accounts/account_mail_server_info_frame.h"
#include "ui/accounts/account_receive_messages_info_frame.h"
#include "ui/accounts/account_webpage_info_frame.h"
#include "ui/accounts/input_error.h"
#include "ui/accounts/program_targets.h"
#include "ui/common/help.h"
#include "ui/common/qt_text.h"
#include "ui_account_properties_dialog.h"

#include <QMessageBox>

namespace {

// Standard ports that the 默认 buttons put back into the incoming and outgoing boxes.
constexpr int kStandardPop3Port = 110;
constexpr int kStandardSmtpPort = 25;

// Places a frame at a position in a tab's layout, which must be a box layout for the cast to hold.
// Index 0 puts it above the controls the form already has there.
void Insert(QWidget* tab, int index, QWidget* frame)
{
    static_cast<QBoxLayout*>(tab->layout())->insertWidget(index, frame);
}

// The port box's "默认" button is of use only while the box holds another port.
void LinkDefaultButton(QLineEdit* edit, QPushButton* button, int standard)
{
    const QString text = QString::number(standard);
    QObject::connect(edit, &QLineEdit::textChanged, button,
                     [button, text](const QString& now) { button->setEnabled(now != text); });
    QObject::connect(button, &QPushButton::clicked, edit, [edit, text] { edit->setText(text); });
    // The starting state is set here because the box's text was set before the connection, so no
    // textChanged follows. E.g. with standard 110, a box holding "110" leaves the button off, and
    // typing "995" turns it on. A click writes "110" back, which turns it off again. The
    // comparison is exact, so " 110" counts as another port.
    button->setEnabled(edit->text() != text);
}

} // namespace

TfrmAccountProperties::TfrmAccountProperties(QWidget* parent, bool focusPassword, std::int32_t accountId)
    : QDialog(parent), Form(std::make_unique<Ui::TfrmAccountProperties>()), Id(accountId)
{
    Form->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The frames are created without a parent. insertWidget hands them to their tab, whose widget
    // tree then deletes them, so the raw pointers stay valid as long as the dialog.
    Common = new TfraAccountCommonInfo;
    MailServer = new TfraAccountMailServerInfo;
    Connection = new TfraAccountConnectionInfo;
    Checking = new TfraAccountCheckingInfo;
    ReceiveMessages = new TfraAccountReceiveMessagesInfo;
    MailProgram = new TfraAccountMailProgramInfo;
    Webpage = new TfraAccountWebpageInfo;
    Events = new TfraAccountEventsInfo;
    Advanced = new TfraAccountGeneralAdvancedInfo;
    Insert(Form->tsGeneral, 0, Common);
    Insert(Form->tsServer, 0, MailServer);
    Insert(Form->tsConnection, 0, Connection);
    Insert(Form->tsChecking, 0, Checking);
    Insert(Form->tsReceiveMessages, 0, ReceiveMessages);
    Insert(Form->tsMailProgram, 0, MailProgram);
    Insert(Form->tsMailProgram, 1, Webpage);
    Insert(Form->tsEvents, 0, Events);
    // On the advanced tab the title goes first. Index 2 then puts Advanced after the title and the
    // first control the form already had there.
    Insert(Form->tsAdvanced, 0, new TfraAccountAdvancedTitleInfo);
    Insert(Form->tsAdvanced, 2, Advanced);

    // Fills Account from the stored record with this Id. Every frame below reads from Account, so
    // this must come first.
    TAccountsFile().FindById(Account, Id);
    Common->Load(Account, EditAccountMode);
    MailServer->Load(Account, EditAccountMode);
    Connection->Load(Account.General, false, Account.OwnConnectionSettings);
    Checking->Load(Account);
    ReceiveMessages->Load(Account.General);
    MailProgram->Load(Account.General);
    Webpage->Load(Account);
    Events->Load(Account.General);
    Advanced->Load(Account.General);
    Form->chkActive->setChecked(Account.Active);
    Form->edtIncomingPort->setText(QString::number(Account.IncomingPort));
    Form->edtOutgoingPort->setText(QString::number(Account.OutgoingPort));
    LinkDefaultButton(Form->edtIncomingPort, Form->btnSetIncomingPortAsDefault, kStandardPop3Port);
    LinkDefaultButton(Form->edtOutgoingPort, Form->btnSetOutgoingPortAsDefault, kStandardSmtpPort);

    connect(Form->btnOK, &QPushButton::clicked, this, &TfrmAccountProperties::btnOKClick);
    connect(Form->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Form->btnHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(1002); });
    // With focusPassword the server tab opens with the password box focused; otherwise the dialog
    // opens on the general tab.
    if (focusPassword) {
        Form->pgctrProperties->setCurrentWidget(Form->tsServer);
        MailServer->FocusPassword();
    } else {
        Form->pgctrProperties->setCurrentWidget(Form->tsGeneral);
    }
}

TfrmAccountProperties::~TfrmAccountProperties() = default;

// Reads a port as a trimmed whole number. " 995 " gives 995 and passes, while "", "abc" or "-1"
// fails, brings the advanced tab forward and shows the given message. port is written even on
// failure, so callers use it only after true.
bool TfrmAccountProperties::ValidatePort(QLineEdit* edit, int message, std::int32_t& port)
{
    bool ok = false;
    port = edit->text().trimmed().toInt(&ok);
    if (ok && port >= 0)
        return true;
    Form->pgctrProperties->setCurrentWidget(Form->tsAdvanced);
    ShowInputError(edit, MessageText(message));
    return false;
}

void TfrmAccountProperties::btnOKClick()
{
    std::int32_t incomingPort, outgoingPort;
    // The checks run in the || chain's order and stop at the first that fails, so the user sees
    // one error at a time. Nothing is copied into Account until all pass.
    if (!Common->Validate(EditAccountMode, Id) || !MailServer->Validate(EditAccountMode, Id) ||
        !ReceiveMessages->Validate() || !MailProgram->Validate() || !Events->Validate() ||
        !ValidatePort(Form->edtIncomingPort, 1161, incomingPort) ||
        !ValidatePort(Form->edtOutgoingPort, 1162, outgoingPort))
        return;
    Common->Save(Account);
    MailServer->Save(Account);
    // The connection frame gives back the account's own-settings flag, which Load received
    // separately.
    Account.OwnConnectionSettings = Connection->Save(Account.General);
    Checking->Save(Account);
    ReceiveMessages->Save(Account.General);
    MailProgram->Save(Account.General);
    Webpage->Save(Account);
    Events->Save(Account.General);
    Advanced->Save(Account.General);
    Account.Active = Form->chkActive->isChecked();
    Account.IncomingPort = incomingPort;
    Account.OutgoingPort = outgoingPort;
    // Worked out before the file write, from the trimmed targets. With ||, the web page is not
    // asked when the mail program already counts.
    ProgramsAdded = SavingAddsProgram(kMailProgramKind, MailProgram->Target()) ||
                    SavingAddsProgram(kWebpageKind, Webpage->Target());
    // On failure the dialog stays open with the user's edits still in the frames.
    if (!TAccountsFile().UpdateAccount(Account, Id)) {
        // Another program took the name or the server meanwhile: the checks say which.
        if (Common->Validate(EditAccountMode, Id) && MailServer->Validate(EditAccountMode, Id))
            QMessageBox::warning(this, AppTitle(), MessageText(1009, {ToQString(Account.AccountName)}));
        return;
    }
    // Reached only after the record was written.
    accept();
}
