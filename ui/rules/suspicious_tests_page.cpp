/*
 * Shows the six suspicious tests on one page, each with an action combo and a recipients button,
 * and writes every change straight to the filters file. Each TTest ties a test kind to its widgets
 * and to the file position of its record, which stays -1 while it has none. Reset and SetRecord
 * set the boxes with signals blocked, so loading never writes. A choice the user makes in a box
 * reaches ActionChosen, which creates or rewrites the record and emits Modified. The button opens
 * the recipients menu. Both paths use the file's shared FilterRecord buffer as scratch.
 */
#include "ui/rules/suspicious_tests_page.h"

#include "app/settings.h"
#include "filtering/filter_lists.h"
#include "filtering/filters_file.h"
#include "ui/common/qt_text.h"
#include "ui/common/recipients_menu.h"
#include "ui/common/window_helpers.h"
#include "ui/rules/rule_dialog.h"
#include "ui_suspicious_tests_page.h"

#include <QSignalBlocker>

TSuspiciousTestsPage::TSuspiciousTestsPage(QWidget* parent, TFiltersFile& file)
    : QWidget(parent), Form(std::make_unique<Ui::frmSuspiciousTests>()), File(file),
      Menu(new TRecipientsMenu(this))
{
    Form->setupUi(this);
    // The lambdas below capture each array element by reference; this holds because Tests is a
    // member of the page itself.
    Tests = {TTest{kIllegalSenderTest, Form->cboSendersAddressIsInvalid, Form->btnSendersAddressIsInvalid},
             TTest{kSenderNotReplyTest, Form->cboSendersAddressIsNotReply, Form->btnSendersAddressIsNotReply},
             TTest{kSenderIsRecipientTest, Form->cboSendersAddressEqualsRecipient,
                   Form->btnSendersAddressEqualsRecipient},
             TTest{kRecipientNotYoursTest, Form->cboRecipientsAddressIsNotYourAddress,
                   Form->btnRecipientsAddressIsNotYourAddress},
             TTest{kIllegalDateTest, Form->cboDateIsInvalid, Form->btnDateIsInvalid},
             TTest{kIllegalReceivedTest, Form->cboReceivedFieldIsInvalid, Form->btnReceivedFieldIsInvalid}};
    for (QLabel* section : {Form->lblSection0, Form->lblSection1, Form->lblSection2, Form->lblSection3}) {
        QFont bold = section->font();
        bold.setBold(true);
        section->setFont(bold);
    }
    for (TTest& test : Tests) {
        // Each box lists only the actions offered for its own kind.
        FillCodeCombo(test.Box, ActionList(test.Kind));
        connect(test.Box, &QComboBox::currentIndexChanged, this, [this, &test] { ActionChosen(test); });
        connect(test.Button, &QPushButton::clicked, this, [this, &test] { EditRecipients(test); });
    }
    Reset();
}

TSuspiciousTestsPage::~TSuspiciousTestsPage() = default;

void TSuspiciousTestsPage::Reset()
{
    for (TTest& test : Tests) {
        // Blocking the box's signals keeps the selection from reaching ActionChosen and writing to
        // the file.
        const QSignalBlocker blocker(test.Box);
        SelectComboItemByNumber(test.Box, kIgnoreAction);
        test.Position = -1;
        UpdateButton(test);
    }
}

void TSuspiciousTestsPage::SetRecord(const TFilterRecord& record)
{
    for (TTest& test : Tests) {
        // Records of other kinds are skipped. If several records share a kind, each later one
        // overwrites the box and the position.
        if (test.Kind != record.Filter.FilterType)
            continue;
        const QSignalBlocker blocker(test.Box);
        SelectComboItemByNumber(test.Box, record.Filter.ActionType);
        test.Position = record.Position;
        UpdateButton(test);
    }
}

void TSuspiciousTestsPage::UpdateButton(const TTest& test)
{
    const std::uint8_t action = ChosenCode(test.Box);
    // Only the two sending actions have recipients to edit. The caption switches between two
    // message texts depending on whether the error action is chosen.
    test.Button->setEnabled(action == kComplainAndKillAction || action == kErrorAndKillAction);
    test.Button->setText(MessageText(action == kErrorAndKillAction ? 1195 : 1194));
}

void TSuspiciousTestsPage::ActionChosen(TTest& test)
{
    const std::uint8_t action = ChosenCode(test.Box);
    TFilterRecord& record = File.FilterRecord();
    // A test without a record gets a fresh record of its kind. One that has a record is read
    // again, and choosing the action already stored writes nothing.
    if (test.Position < 0) {
        record = TFilterRecord();
        record.Filter.FilterType = test.Kind;
    } else {
        File.ReadAt(record, test.Position);
        if (record.Filter.ActionType == action)
            return;
    }
    // Recipient bits restart at zero and take the program's defaults for the complaint or error
    // action; any other action keeps no recipients.
    TSettings settings;
    record.Filter.ActionType = action;
    record.Filter.ActionExtInfo = 0;
    if (action == kComplainAndKillAction)
        record.Filter.ActionExtInfo = static_cast<std::uint16_t>(settings.DefaultComplainToActionExtInfo());
    else if (action == kErrorAndKillAction)
        record.Filter.ActionExtInfo = static_cast<std::uint16_t>(settings.DefaultSendErrorMessageToActionExtInfo());
    // The illegal-sender test never sends to the sender, so that bit is cleared from the default
    // and any other bits remain.
    if (test.Kind == kIllegalSenderTest)
        record.Filter.ActionExtInfo &= static_cast<std::uint16_t>(~kToSender);
    // A new record is appended and the test keeps the record's position, so later choices rewrite
    // that same record instead of appending again.
    if (test.Position < 0) {
        File.Append(record);
        test.Position = record.Position;
    } else {
        File.WriteAt(record, test.Position);
    }
    UpdateButton(test);
    Q_EMIT Modified();
}

void TSuspiciousTestsPage::EditRecipients(TTest& test)
{
    // There is nothing to edit until the test has a record.
    if (test.Position < 0)
        return;
    TFilterRecord& record = File.FilterRecord();
    File.ReadAt(record, test.Position);
    // The menu's first action is hidden for the illegal-sender test. The menu opens at the button
    // with the stored bits, and a false return leaves the record as it was.
    Menu->actions().at(0)->setVisible(test.Kind != kIllegalSenderTest);
    if (!Menu->PopUp(test.Button, record.Filter.ActionExtInfo))
        return;
    int bits = Menu->Bits();
    // The sender bit is masked again whatever the menu returns, and the record is written at once.
    if (test.Kind == kIllegalSenderTest)
        bits &= ~kToSender;
    record.Filter.ActionExtInfo = static_cast<std::uint16_t>(bits);
    File.WriteAt(record, test.Position);
}
