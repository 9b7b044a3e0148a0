/*
 * Edits the properties a new account starts with, using four of the account frames on tabs. The
 * constructor reads the stored defaults record and loads only its General part into the frames. On
 * OK the three checks run and the record is read again. The frames then write their General fields
 * over it, and the whole record is written back.
 */
#include "ui/accounts/default_account_properties_dialog.h"

#include "storage/default_account_properties_file.h"
#include "storage/program_record.h"
#include "ui/accounts/account_advanced_title_info_frame.h"
#include "ui/accounts/account_events_info_frame.h"
#include "ui/accounts/account_general_advanced_info_frame.h"
#include "ui/accounts/account_mail_program_info_frame.h"
#include "ui/accounts/account_receive_messages_info_frame.h"
#include "ui/accounts/program_targets.h"
#include "ui/common/help.h"
#include "ui_default_account_properties_dialog.h"

#include <QBoxLayout>

namespace {

void Insert(QWidget* tab, int index, QWidget* frame)
{
    static_cast<QBoxLayout*>(tab->layout())->insertWidget(index, frame);
}

} // namespace

TfrmDefaultAccountProperties::TfrmDefaultAccountProperties(QWidget* parent)
    : QDialog(parent), Form(std::make_unique<Ui::TfrmDefaultAccountProperties>())
{
    Form->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ReceiveMessages = new TfraAccountReceiveMessagesInfo;
    MailProgram = new TfraAccountMailProgramInfo;
    Events = new TfraAccountEventsInfo;
    Advanced = new TfraAccountGeneralAdvancedInfo;
    Insert(Form->tsReceiveMessages, 0, ReceiveMessages);
    Insert(Form->tsMailProgram, 0, MailProgram);
    Insert(Form->tsEvents, 0, Events);
    Insert(Form->tsAdvanced, 0, new TfraAccountAdvancedTitleInfo);
    // Index 1 puts Advanced directly after the title just inserted.
    Insert(Form->tsAdvanced, 1, Advanced);

    TDefaultAccountPropertiesRecord defaults;
    TDefaultAccountPropertiesFile().ReadRecord(defaults);
    ReceiveMessages->Load(defaults.General);
    MailProgram->Load(defaults.General);
    Events->Load(defaults.General);
    Advanced->Load(defaults.General);

    connect(Form->btnOK, &QPushButton::clicked, this, &TfrmDefaultAccountProperties::btnOKClick);
    connect(Form->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Form->btnHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(1014); });
}

TfrmDefaultAccountProperties::~TfrmDefaultAccountProperties() = default;

void TfrmDefaultAccountProperties::btnOKClick()
{
    // Advanced has no check here. The first failing frame shows its own error, and the dialog
    // stays open.
    if (!ReceiveMessages->Validate() || !MailProgram->Validate() || !Events->Validate())
        return;
    TDefaultAccountPropertiesFile file;
    TDefaultAccountPropertiesRecord defaults;
    // Read again rather than kept from the constructor, so the parts of the record the frames
    // don't write keep what the file holds now.
    file.ReadRecord(defaults);
    ReceiveMessages->Save(defaults.General);
    MailProgram->Save(defaults.General);
    Events->Save(defaults.General);
    Advanced->Save(defaults.General);
    // Only the mail program counts here, as this dialog has no web page frame.
    ProgramsAdded = SavingAddsProgram(kMailProgramKind, MailProgram->Target());
    file.WriteRecord(defaults);
    accept();
}
