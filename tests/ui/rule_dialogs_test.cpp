// The rule and friend dialogs: what they write is what the command line lists, the
// enabling over every type, condition and action, the save check and the ranges.
#include "app/settings.h"
#include "filtering/filter_lists.h"
#include "filtering/filters_file.h"
#include "ui/common/byte_limit_validator.h"
#include "ui/common/qt_text.h"
#include "ui/common/window_helpers.h"
#include "filtering/complaints_file.h"
#include "storage/message_record.h"
#include "ui/rules/add_filter_wizard.h"
#include "ui/rules/complaint_template_dialog.h"
#include "ui/rules/friend_dialog.h"
#include "ui/rules/header_filter_dialog.h"
#include "ui/rules/priority_filter_dialog.h"
#include "ui/rules/rule_dialogs.h"
#include "ui/rules/sender_filter_dialog.h"
#include "ui/rules/size_filter_dialog.h"
#include "ui/rules/subject_text_filter_dialog.h"

#include "support/modal_answerer.h"
#include "support/temp_home.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>

#include <functional>
#include <map>
#include <memory>

namespace {

// Looks up a child widget by object name and casts it to T. A missing name calls qFatal, which
// stops the whole run with the name rather than letting a later null dereference crash. Helpers
// that return a value cannot use QVERIFY, which is why qFatal is used here.
template <typename T>
T* Child(QWidget* dialog, const char* name)
{
    T* widget = dialog->findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no control %s", name);
    return widget;
}

// Selects the item whose code, not whose index, is given. ChosenCode reads the code back, so a
// code that the combo box does not offer fails at this point instead of leaving the previous
// choice in place.
void Choose(QWidget* dialog, const char* combo, int code)
{
    QComboBox* box = Child<QComboBox>(dialog, combo);
    SelectComboItemByNumber(box, code);
    QCOMPARE(ChosenCode(box), code);
}

// Presses OK; the dialog has to close accepted.
void PressOk(QDialog& dialog)
{
    // The dialog is shown before OK is clicked so that the click reaches a live dialog, as it
    // would for a user. If validation refused the input, result() would still be Rejected and the
    // comparison fails.
    dialog.show();
    Child<QPushButton>(&dialog, "btnOK")->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

// Presses OK and answers the message box that follows; returns its text.
QString PressOkAnswering(QDialog& dialog, QMessageBox::StandardButton button)
{
    // Used where OK raises a message box. The answerer is armed first. The click is queued with a
    // zero timer so that it runs inside answer.Wait(), and the modal box it opens is answered
    // rather than blocking the test.
    dialog.show();
    QString text;
    TModalAnswerer answer(PressMessageBoxButton(button, &text));
    QTimer::singleShot(0, &dialog, [&] { Child<QPushButton>(&dialog, "btnOK")->click(); });
    answer.Wait();
    return text;
}

// Types as an input method commits text, one character at a time.
void Type(QWidget* widget, const QString& text)
{
    // Each character arrives as a separate commit string, the way composed Chinese text arrives.
    // Any byte-limit check on the control therefore sees the text grow one character at a time and
    // can refuse the character that would overflow.
    for (QChar c : text) {
        QInputMethodEvent event;
        event.setCommitString(QString(c));
        QApplication::sendEvent(widget, &event);
    }
}

// Lists the rules through the command line, so the test compares what the dialog wrote with what
// another reader of the same filters file sees. A non-zero exit code aborts the run and prints the
// tool's error output.
std::string ListedFilters(const std::string& home)
{
    const TRunResult result = RunCli(home, {"filters", "list"});
    if (result.ExitCode != 0)
        qFatal("filters list failed: %s", result.Err.c_str());
    return result.Out;
}

// Reads the single record stored at a position that a dialog or FindSimilar reported. Records are
// not looked up by any key.
TFilterRecord ReadRule(std::int64_t position)
{
    TFiltersFile file;
    TFilterRecord record;
    file.ReadAt(record, position);
    return record;
}

// Counts the records by walking the filters file from First to AtEnd. Tests use it to prove that a
// refused or merged save added nothing.
int RuleCount()
{
    TFiltersFile file;
    int count = 0;
    TFilterRecord record;
    for (file.First(); !file.AtEnd(); file.GoToNext()) {
        file.ReadNext(record);
        ++count;
    }
    return count;
}

// Reads the first record and returns its position. It is only called after a single command-line
// add into a fresh home, so that rule is the first one.
std::int64_t FirstRulePosition()
{
    TFiltersFile file;
    TFilterRecord record;
    file.First();
    file.ReadNext(record);
    return record.Position;
}

} // namespace

class TRuleDialogsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void eachDialogWritesWhatTheCommandLineLists_data();
    void eachDialogWritesWhatTheCommandLineLists();
    void enablingOverEveryTypeConditionAndAction();
    void addressOnlyNeedsAnAddressField();
    void proposalsKeepTheByteLimit();
    void similarRuleTurnsAddIntoEdit();
    void similarRuleRefusedKeepsDialogOpen();
    void editIntoAClashIsRefused();
    void killAnywayIsConfirmed();
    void killAnywayClearedByAccept();
    void priorityRangeStoredInOrderReopensAsEntered();
    void sizeRangeStoredSmallerFirst();
    void operandsCountCodePageBytes();
    void wildcardThatDoesNotCompileIsRefused();
    void senderValidationOrder();
    void senderProposalFillsBothRows();
    void friendAsDomainStoresTheDomainAlone();
    void friendTextsSurviveChoiceChanges();
    void editKeepsWhatTheDialogDoesNotShow();
    void templateValidatedInOrderThenSaved();
    void templateThatCannotBeSavedStaysOpen();
    void wizardPagesHaveOneControlPerAltKey();
    void operandBoxesShowTheirText();

private:
    // A temporary home that init creates anew before each test and cleanup drops after it. No
    // rule, setting or template carries over between tests.
    std::unique_ptr<TTempHome> Home;
};

void TRuleDialogsTest::init()
{
    Home = std::make_unique<TTempHome>();
    // Every test starts from a home set up by the command line's own init. The result is not
    // checked.
    RunCli(Home->Folder(), {"init"});
}

void TRuleDialogsTest::cleanup()
{
    Home.reset();
}

// Columns: the rule type code, a tab-separated fragment expected in the command-line listing, and
// the value expected in ActionExtInfo. The attachment row expects only the type and its name,
// because its condition and action are left as the dialog opens them.
void TRuleDialogsTest::eachDialogWritesWhatTheCommandLineLists_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("listed");
    QTest::addColumn<int>("recipients");
    QTest::newRow("sender") << 0 << QString::fromUtf8("0\t发件人\t包含 'spammer'\t等于 'example.com'\t4\t发送投诉邮件后杀除")
                            << 12;
    QTest::newRow("subject") << 1 << QString::fromUtf8("1\t主题\t包含 '发票'\t\t3\t杀除") << 0;
    QTest::newRow("message text") << 2 << QString::fromUtf8("2\t邮件正文\t不包含 'hello'\t\t5\t发送报错邮件后杀除") << 2;
    QTest::newRow("header") << 4 << QString::fromUtf8("4\t邮件头\t包含 'bulk'\tPrecedence\t2\t标记为垃圾邮件，但不杀除")
                            << 0;
    QTest::newRow("priority") << 5 << QString::fromUtf8("5\t优先级\t在 高 至 低 之间\t\t1\t标记为可疑邮件，但不杀除") << 0;
    QTest::newRow("date") << 6 << QString::fromUtf8("6\t日期\t在 2026-01-02 至 2026-03-04 之间\t\t3\t杀除") << 0;
    QTest::newRow("size") << 7 << QString::fromUtf8("7\t邮件大小\t大于 4096\t\t3\t杀除") << 0;
    QTest::newRow("attachment") << 8 << QString::fromUtf8("8\t附件\t") << 0;
}

void TRuleDialogsTest::eachDialogWritesWhatTheCommandLineLists()
{
    QFETCH(int, type);
    QFETCH(QString, listed);
    QFETCH(int, recipients);
    // Position -1 opens the dialog for a new rule. After OK, Position() tells where the record was
    // written.
    std::unique_ptr<TfrmRuleDialog> dialog = MakeRuleDialog(nullptr, static_cast<std::uint8_t>(type), -1);
    QWidget* d = dialog.get();
    switch (type) {
    case 0:
        // Each case fills only the controls its type has. The object names are the contract
        // between this test and the dialogs.
        Choose(d, "cboUserNameConditionType", kContains);
        Child<QLineEdit>(d, "edtUserNameCondition")->setText("spammer");
        Choose(d, "cboDomainConditionType", kEquals);
        Child<QLineEdit>(d, "edtDomainCondition")->setText("example.com");
        Choose(d, "cboActionType", kComplainAndKillAction);
        break;
    case 1:
        Choose(d, "cboConditionType", kContains);
        Child<QPlainTextEdit>(d, "mmCondition")->setPlainText(QString::fromUtf8("发票"));
        Choose(d, "cboActionType", kKillAction);
        break;
    case 2:
        Choose(d, "cboConditionType", kNotContains);
        Child<QPlainTextEdit>(d, "mmCondition")->setPlainText("hello");
        Choose(d, "cboActionType", kErrorAndKillAction);
        break;
    case 4:
        Child<QComboBox>(d, "cboHeaderName")->setEditText("Precedence");
        Choose(d, "cboConditionType", kContains);
        Child<QLineEdit>(d, "edtCondition")->setText("bulk");
        Choose(d, "cboActionType", kMarkSpamAction);
        break;
    case 5:
        Choose(d, "cboConditionType", kBetween);
        Choose(d, "cboCondition1", 1);
        Choose(d, "cboCondition2", 3);
        Choose(d, "cboActionType", kMarkSuspiciousAction);
        break;
    case 6:
        Choose(d, "cboConditionType", kBetween);
        // The later date is entered in the first box on purpose. The listed row in the data shows
        // the earlier date first, so the range is stored in order.
        Child<QDateEdit>(d, "dtpCondition1")->setDate(QDate(2026, 3, 4));
        Child<QDateEdit>(d, "dtpCondition2")->setDate(QDate(2026, 1, 2));
        Choose(d, "cboActionType", kKillAction);
        break;
    case 7:
        Choose(d, "cboConditionType", kGreater);
        Child<QSpinBox>(d, "edtCondition")->setValue(4096);
        Choose(d, "cboActionType", kKillAction);
        break;
    case 8:
        // The attachment condition is chosen by index, not by code. Item 1 is simply the first
        // item after the one the dialog opens with.
        Child<QComboBox>(d, "cboConditionType")->setCurrentIndex(1);
        break;
    }
    PressOk(*dialog);
    const std::string out = ListedFilters(Home->Folder());
    // The check is a contains test, because the listing holds other columns and rows around the
    // one written. On failure the whole listing is printed.
    QVERIFY2(QString::fromUtf8(out).contains(listed), out.c_str());
    const TFilterRecord record = ReadRule(dialog->Position());
    QCOMPARE(int(record.Filter.FilterType), type);
    QCOMPARE(int(record.Filter.ActionExtInfo), recipients);
    // The sender dialog has a look-in list that is not filled in here. A new sender rule must
    // therefore take the look-in value from the settings default.
    if (type == 0)
        QCOMPARE(record.Filter.ConditionExtInfo, TSettings().DefaultLookInConditionExtInfo());
}

// For every rule type except country, this walks every condition against every action. It checks
// that operand boxes, the case and wildcard boxes, the complain button and the kill-anyway box are
// enabled exactly when the chosen condition and action call for them.
void TRuleDialogsTest::enablingOverEveryTypeConditionAndAction()
{
    // The kill-anyway option is switched on in the settings before the dialogs are built, so that
    // chkKillAnyway is part of every dialog checked below.
    TSettings().SetShowKillAnyway(true);
    for (const TCodeName& type : RuleTypeList()) {
        const auto t = static_cast<std::uint8_t>(type.Code);
        // No dialog is checked for the country type. The loop moves straight on.
        if (t == kCountryFilter)
            continue;
        std::unique_ptr<TfrmRuleDialog> dialog = MakeRuleDialog(nullptr, t, -1);
        QWidget* d = dialog.get();
        // The sender dialog has two condition rows. Only the user-name row is varied, and the
        // domain row is fixed at kNoCondition, so the enabling seen depends on one row only.
        const char* conditionBox = t == kSenderFilter ? "cboUserNameConditionType" : "cboConditionType";
        if (t == kSenderFilter)
            Choose(d, "cboDomainConditionType", kNoCondition);
        for (const TCodeName& condition : ConditionList(t)) {
            for (const TCodeName& action : ActionList(t)) {
                // Condition and action are set again on every pass. Each pair starts from the
                // previous pair's state, which tests the switch between any two combinations and
                // not just the opening one.
                Choose(d, conditionBox, condition.Code);
                Choose(d, "cboActionType", action.Code);
                const auto c = static_cast<std::uint8_t>(condition.Code);
                const bool operand = ConditionNeedsOperand(c);
                const bool text = IsTextCondition(c);
                // Names the failing combination in the message, because a bare QVERIFY inside
                // three nested loops would not say which one failed.
                const QString row = QStringLiteral("type %1 condition %2 action %3").arg(t).arg(c).arg(action.Code);
                switch (t) {
                case kSenderFilter:
                    QVERIFY2(Child<QLineEdit>(d, "edtUserNameCondition")->isEnabled() == operand, qPrintable(row));
                    QVERIFY2(Child<QCheckBox>(d, "chkCaseSensitive")->isEnabled() == text, qPrintable(row));
                    break;
                case kSubjectFilter:
                case kMessageTextFilter:
                    QVERIFY2(Child<QPlainTextEdit>(d, "mmCondition")->isEnabled() == operand, qPrintable(row));
                    QVERIFY2(Child<QCheckBox>(d, "chkCaseSensitive")->isEnabled() == text, qPrintable(row));
                    QVERIFY2(Child<QCheckBox>(d, "chkContainsWildcard")->isEnabled() == text, qPrintable(row));
                    break;
                case kHeaderFilter:
                    QVERIFY2(Child<QLineEdit>(d, "edtCondition")->isEnabled() == operand, qPrintable(row));
                    QVERIFY2(Child<QCheckBox>(d, "chkCaseSensitive")->isEnabled() == text, qPrintable(row));
                    break;
                case kPriorityFilter:
                case kDateFilter:
                // The priority, date and size dialogs share one layout. A single operand box is
                // used for one-sided conditions and a pair of boxes for kBetween. Only the widget
                // class in each box differs.
                case kSizeFilter: {
                    const char* names[3][3] = {{"cboCondition", "cboCondition1", "cboCondition2"},
                                               {"dtpCondition", "dtpCondition1", "dtpCondition2"},
                                               {"edtCondition", "edtCondition1", "edtCondition2"}};
                    // The row is picked by the type's distance from kPriorityFilter. This relies
                    // on the priority, date and size codes being consecutive and in this order,
                    // which the data rows (5, 6, 7) show.
                    const auto& n = names[t - kPriorityFilter];
                    const bool between = c == kBetween;
                    // The single box needs an operand and must not be kBetween. The two range
                    // boxes follow kBetween alone. For example, with kGreater the first box is
                    // enabled and the pair is disabled.
                    QVERIFY2(Child<QWidget>(d, n[0])->isEnabled() == (operand && !between), qPrintable(row));
                    QVERIFY2(Child<QWidget>(d, n[1])->isEnabled() == between, qPrintable(row));
                    QVERIFY2(Child<QWidget>(d, n[2])->isEnabled() == between, qPrintable(row));
                    break;
                }
                default:
                    break;
                }
                const int a = action.Code;
                QPushButton* complain = Child<QPushButton>(d, "btnComplainTo");
                // Only actions 4 and 5 use the complain button. Its caption is 报错到 for 5 and 投诉到
                // otherwise, including when it is disabled.
                QVERIFY2(complain->isEnabled() == (a == 4 || a == 5), qPrintable(row));
                QCOMPARE(complain->text(), QString::fromUtf8(a == 5 ? "报错到" : "投诉到"));
                // Kill anyway applies to actions 3 to 5 inclusive, and it is disabled for every
                // other action.
                QVERIFY2(Child<QCheckBox>(d, "chkKillAnyway")->isEnabled() == (a >= 3 && a <= 5), qPrintable(row));
            }
        }
    }
}

// The address-only box follows the field name typed: fields with addresses or domains
// (Message-Id has a domain, and the command line takes it there too).
void TRuleDialogsTest::addressOnlyNeedsAnAddressField()
{
    // The address-only box depends on the header name typed, and the name is compared without
    // regard to case: "from" counts like "From".
    TfrmAddEditHeaderFilter dialog(nullptr, -1);
    QCheckBox* addressOnly = Child<QCheckBox>(&dialog, "chkFilterOnAddressPartOnly");
    Choose(&dialog, "cboConditionType", kContains);
    const std::pair<const char*, bool> names[] = {
        {"Reply-To", true}, {"Subject", false}, {"from", true}, {"Message-Id", true}, {"Content-Type", false}};
    for (const auto& [name, enabled] : names) {
        Child<QComboBox>(&dialog, "cboHeaderName")->setEditText(QString::fromLatin1(name));
        QVERIFY2(addressOnly->isEnabled() == enabled, name);
    }
    // With kExists there is no operand, so the address-only box is disabled whatever header name
    // is in place.
    Choose(&dialog, "cboConditionType", kExists);
    QVERIFY(!addressOnly->isEnabled());
}

// A proposal (from a message, through the wizard's 高级) is cut to the 63 bytes of the
// field like typed text; a line break of the message-text box counts as the CR LF it is
// stored as.
void TRuleDialogsTest::proposalsKeepTheByteLimit()
{
    // 40 CJK characters at two code-page bytes each give 80 bytes, over the limit. fit62 holds the
    // 31 characters that fit, since a 32nd would make 64 bytes, one past 63.
    const QString long80 = QString(40, QChar(0x4E2D));
    const QString fit62 = QString(31, QChar(0x4E2D));
    // 31 + 2 + 31 = 64 bytes, because the single '\n' is stored as CR LF. Cutting to 63 bytes
    // leaves 31 'x', the break and 30 'y': 62 characters on screen and 63 bytes stored.
    const QString lines = QString(31, 'x') + '\n' + QString(31, 'y'); // 64 bytes stored
    struct TCase {
        const char* Name;
        std::function<TfrmRuleDialog*()> Make;
        const char* Control;
        QString Expected;
    };
    // For the sender and friend dialogs, the proposal is a long user name with a domain. In both
    // cases the shown text is the first 62 bytes of the Chinese part, and the domain is cut away
    // entirely.
    const TCase cases[] = {
        {"header", [&] { return new TfrmAddEditHeaderFilter(nullptr, -1, "Subject", long80); }, "edtCondition", fit62},
        {"sender", [&] { return new TfrmAddEditSenderFilter(nullptr, -1, long80 + "@example.com"); },
         "edtUserNameCondition", fit62},
        {"friend", [&] { return new TfrmAddEditFriend(nullptr, -1, long80 + "@example.com"); }, "edtCondition", fit62},
        {"subject", [&] { return new TfrmAddEditSubjectMessageTextFilter(nullptr, kSubjectFilter, -1, long80); },
         "mmCondition", fit62},
        {"message text",
         [&] { return new TfrmAddEditSubjectMessageTextFilter(nullptr, kMessageTextFilter, -1, lines); },
         "mmCondition", lines.left(62)},
    };
    for (const TCase& c : cases) {
        std::unique_ptr<TfrmRuleDialog> dialog(c.Make());
        QWidget* control = Child<QWidget>(dialog.get(), c.Control);
        // The controls are either line edits or plain-text edits. qobject_cast decides which cast
        // is valid before the text is read.
        const QString text = qobject_cast<QLineEdit*>(control) ? static_cast<QLineEdit*>(control)->text()
                                                               : static_cast<QPlainTextEdit*>(control)->toPlainText();
        QVERIFY2(text == c.Expected, c.Name);
    }
    TfrmAddEditSubjectMessageTextFilter dialog(nullptr, kMessageTextFilter, -1, lines);
    PressOk(dialog);
    // The stored condition is the 63 bytes worked out above, with CR LF in place of the shown line
    // break.
    QCOMPARE(ReadRule(dialog.Position()).Filter.Condition.size(), size_t(63));
}

void TRuleDialogsTest::similarRuleTurnsAddIntoEdit()
{
    // Sets up an existing subject rule. The dialog below proposes the same word in capitals, so
    // the similar-rule check must ignore case for the question to appear.
    RunCli(Home->Folder(), {"filters", "add", "--type", "1", "--condition", "1", "--value", "lottery", "--action", "2"});
    const int before = RuleCount();
    TfrmAddEditSubjectMessageTextFilter dialog(nullptr, kSubjectFilter, -1, "LOTTERY");
    Choose(&dialog, "cboActionType", kKillAction);
    // Answering Yes turns the add into an edit of the existing rule. No record is added, the
    // existing one takes the new action, and Editing() and Position() now refer to it.
    QCOMPARE(PressOkAnswering(dialog, QMessageBox::Yes), MessageText(1196));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(dialog.Editing());
    QCOMPARE(RuleCount(), before);
    QCOMPARE(int(ReadRule(dialog.Position()).Filter.ActionType), int(kKillAction));
}

void TRuleDialogsTest::similarRuleRefusedKeepsDialogOpen()
{
    RunCli(Home->Folder(), {"filters", "add", "--type", "1", "--condition", "1", "--value", "lottery", "--action", "2"});
    const std::string before = ListedFilters(Home->Folder());
    TfrmAddEditSubjectMessageTextFilter dialog(nullptr, kSubjectFilter, -1, "lottery");
    // Answering No leaves the dialog open, still adding, with the filters file exactly as it was.
    // The whole listing is compared, not just the count.
    QCOMPARE(PressOkAnswering(dialog, QMessageBox::No), MessageText(1196));
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.Editing());
    QCOMPARE(ListedFilters(Home->Folder()), before);
}

void TRuleDialogsTest::editIntoAClashIsRefused()
{
    RunCli(Home->Folder(), {"filters", "add", "--type", "1", "--condition", "1", "--value", "alpha", "--action", "2"});
    RunCli(Home->Folder(), {"filters", "add", "--type", "1", "--condition", "1", "--value", "beta", "--action", "2"});
    // FindSimilar is used to get the position of the "alpha" rule. The probe fills only the type,
    // condition type and condition text.
    std::int64_t alpha = -1;
    {
        TFilterRecord probe;
        probe.Filter.FilterType = kSubjectFilter;
        probe.Filter.ConditionType = kContains;
        probe.Filter.Condition = "alpha";
        alpha = TFiltersFile().FindSimilar(probe.Filter);
    }
    QVERIFY(alpha >= 0);
    {
        // Unchanged: saved without a word.
        TfrmAddEditSubjectMessageTextFilter dialog(nullptr, kSubjectFilter, alpha);
        // Saving a rule unchanged must not count as clashing with itself. PressOk fails if any
        // message box stops the accept.
        PressOk(dialog);
    }
    TfrmAddEditSubjectMessageTextFilter dialog(nullptr, kSubjectFilter, alpha);
    Child<QPlainTextEdit>(&dialog, "mmCondition")->setPlainText("beta");
    // Changing alpha's text to the text of the other existing rule is refused with a message. The
    // dialog stays open and the record at alpha keeps its old text.
    QCOMPARE(PressOkAnswering(dialog, QMessageBox::Ok), MessageText(1198));
    QVERIFY(dialog.isVisible());
    QCOMPARE(QString::fromStdString(ReadRule(alpha).Filter.Condition), QStringLiteral("alpha"));
}

void TRuleDialogsTest::killAnywayIsConfirmed()
{
    TSettings().SetShowKillAnyway(true);
    TfrmAddEditSubjectMessageTextFilter dialog(nullptr, kSubjectFilter, -1, "casino");
    Choose(&dialog, "cboActionType", kKillAction);
    QCheckBox* killAnyway = Child<QCheckBox>(&dialog, "chkKillAnyway");
    // When the dialog is not visible, visibility says nothing, so this only checks the box when
    // the dialog is on screen.
    QVERIFY(killAnyway->isVisible() || !dialog.isVisible());
    killAnyway->setChecked(true);
    const int before = RuleCount();
    // Checking kill anyway on a new rule asks for confirmation. No keeps the dialog open with
    // focus on the box and writes nothing. Yes saves the flag.
    QCOMPARE(PressOkAnswering(dialog, QMessageBox::No), MessageText(1370));
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.focusWidget(), killAnyway);
    QCOMPARE(RuleCount(), before);
    QCOMPARE(PressOkAnswering(dialog, QMessageBox::Yes), MessageText(1370));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(ReadRule(dialog.Position()).Filter.KillAnyway());

    // Editing a rule that has it already asks nothing.
    TfrmAddEditSubjectMessageTextFilter edit(nullptr, kSubjectFilter, dialog.Position());
    PressOk(edit);
    QVERIFY(ReadRule(edit.Position()).Filter.KillAnyway());
}

void TRuleDialogsTest::killAnywayClearedByAccept()
{
    RunCli(Home->Folder(), {"filters", "add", "--type", "1", "--condition", "1", "--value", "casino", "--action", "3",
                            "--kill-anyway"});
    const std::int64_t position = FirstRulePosition();
    TfrmAddEditSubjectMessageTextFilter dialog(nullptr, kSubjectFilter, position);
    QVERIFY(Child<QCheckBox>(&dialog, "chkKillAnyway")->isChecked());
    // kAcceptAction is outside actions 3 to 5, where kill anyway applies. Saving with it must
    // clear the stored flag, even though the box had been checked when the dialog opened.
    Choose(&dialog, "cboActionType", kAcceptAction);
    PressOk(dialog);
    QVERIFY(!ReadRule(position).Filter.KillAnyway());
}

void TRuleDialogsTest::priorityRangeStoredInOrderReopensAsEntered()
{
    // The range is entered low to high (3, then 1). The record stores it as 1 to 3, yet the
    // reopened dialog shows the boxes as they were entered.
    TfrmAddEditPriorityFilter dialog(nullptr, -1);
    Choose(&dialog, "cboConditionType", kBetween);
    Choose(&dialog, "cboCondition1", 3); // 低
    Choose(&dialog, "cboCondition2", 1); // 高
    PressOk(dialog);
    const TFilterRecord record = ReadRule(dialog.Position());
    QCOMPARE(int(record.Filter.PriorityFrom), 1);
    QCOMPARE(int(record.Filter.PriorityTo), 3);
    TfrmAddEditPriorityFilter reopened(nullptr, dialog.Position());
    QCOMPARE(int(ChosenCode(Child<QComboBox>(&reopened, "cboCondition1"))), 3);
    QCOMPARE(int(ChosenCode(Child<QComboBox>(&reopened, "cboCondition2"))), 1);
}

void TRuleDialogsTest::sizeRangeStoredSmallerFirst()
{
    TfrmAddEditSizeFilter dialog(nullptr, -1);
    Choose(&dialog, "cboConditionType", kBetween);
    // Sizes entered larger first are stored and listed smaller first: 5000 and 1000 become 1000 to
    // 5000.
    Child<QSpinBox>(&dialog, "edtCondition1")->setValue(5000);
    Child<QSpinBox>(&dialog, "edtCondition2")->setValue(1000);
    PressOk(dialog);
    const TFilterRecord record = ReadRule(dialog.Position());
    QCOMPARE(record.Filter.SizeFrom, 1000);
    QCOMPARE(record.Filter.SizeTo, 5000);
    QVERIFY(QString::fromUtf8(ListedFilters(Home->Folder())).contains(QString::fromUtf8("在 1000 至 5000 之间")));
}

void TRuleDialogsTest::operandsCountCodePageBytes()
{
    TfrmAddEditHeaderFilter dialog(nullptr, -1);
    Choose(&dialog, "cboConditionType", kContains);
    QLineEdit* edit = Child<QLineEdit>(&dialog, "edtCondition");
    // 31 CJK characters plus 'x' are 62 + 1 = 63 bytes, the most that fits. 32 CJK characters
    // would be 64.
    const QString bytes63 = QString(31, QChar(0x4E2D)) + 'x';
    const QString bytes64 = QString(32, QChar(0x4E2D));
    QCOMPARE(CodePageLength(bytes63), 63);
    edit->setFocus();
    dialog.show();
    Type(edit, bytes64);
    // Typing 32 CJK characters stops at 31, which is 62 bytes. Then "xy" adds only the 'x',
    // reaching 63, and the 'y' is refused. The stored condition equals the 63-byte text.
    QCOMPARE(CodePageLength(edit->text()), 62);
    Type(edit, QStringLiteral("xy"));
    QCOMPARE(edit->text(), bytes63);
    PressOk(dialog);
    QCOMPARE(ToQString(ReadRule(dialog.Position()).Filter.Condition), bytes63);
}

void TRuleDialogsTest::wildcardThatDoesNotCompileIsRefused()
{
    TfrmAddEditSubjectMessageTextFilter dialog(nullptr, kSubjectFilter, -1);
    Choose(&dialog, "cboConditionType", kContains);
    Child<QCheckBox>(&dialog, "chkContainsWildcard")->setChecked(true);
    // This text with the wildcard box checked is refused with a message, and the dialog stays
    // open. A simple pattern is then saved from the same dialog.
    Child<QPlainTextEdit>(&dialog, "mmCondition")->setPlainText(QString("a*").repeated(16));
    QCOMPARE(PressOkAnswering(dialog, QMessageBox::Ok), MessageText(1368));
    QVERIFY(dialog.isVisible());

    Child<QPlainTextEdit>(&dialog, "mmCondition")->setPlainText("free*money");
    PressOk(dialog);
    const TFilterRecord record = ReadRule(dialog.Position());
    QVERIFY(record.Filter.ContainsWildcard());
    // The record keeps the wildcard flag, and FormatWildcard gives back the text as typed.
    // Reopening shows that same text, not an internal form.
    QCOMPARE(QString::fromStdString(record.Filter.FormatWildcard()), QStringLiteral("free*money"));
    TfrmAddEditSubjectMessageTextFilter reopened(nullptr, kSubjectFilter, dialog.Position());
    QCOMPARE(Child<QPlainTextEdit>(&reopened, "mmCondition")->toPlainText(), QStringLiteral("free*money"));
}

void TRuleDialogsTest::senderValidationOrder()
{
    TfrmAddEditSenderFilter dialog(nullptr, -1);
    // Checks run in a fixed order, and each failure stops at its own message. First, both rows are
    // empty. Next, a condition is set without text, which also moves focus to that field. Last, no
    // look-in entry is ticked.
    Choose(&dialog, "cboUserNameConditionType", kNoCondition);
    Choose(&dialog, "cboDomainConditionType", kNoCondition);
    QCOMPARE(PressOkAnswering(dialog, QMessageBox::Ok), MessageText(1259));
    Choose(&dialog, "cboUserNameConditionType", kEquals);
    QCOMPARE(PressOkAnswering(dialog, QMessageBox::Ok), MessageText(1257));
    QCOMPARE(dialog.focusWidget(), Child<QLineEdit>(&dialog, "edtUserNameCondition"));
    Child<QLineEdit>(&dialog, "edtUserNameCondition")->setText("joe");
    QListWidget* lookIn = Child<QListWidget>(&dialog, "lstLookIn");
    // The look-in list starts hidden. Failing on it makes the dialog show the list and change the
    // btnMore caption, so the user can see what to fix.
    QVERIFY(!lookIn->isVisible());
    for (int i = 0; i < lookIn->count(); ++i)
        lookIn->item(i)->setCheckState(Qt::Unchecked);
    QCOMPARE(PressOkAnswering(dialog, QMessageBox::Ok), MessageText(1258));
    QVERIFY(lookIn->isVisible());
    QCOMPARE(Child<QPushButton>(&dialog, "btnMore")->text(), MessageText(1220));
}

void TRuleDialogsTest::senderProposalFillsBothRows()
{
    // A proposed address is split at '@'. The user name goes to the first row with kEquals and the
    // domain to the second. A proposal with no '@' leaves the user-name row at kNoCondition and
    // fills only the domain.
    TfrmAddEditSenderFilter dialog(nullptr, -1, "joe@spam.example");
    QCOMPARE(int(ChosenCode(Child<QComboBox>(&dialog, "cboUserNameConditionType"))), int(kEquals));
    QCOMPARE(Child<QLineEdit>(&dialog, "edtUserNameCondition")->text(), QStringLiteral("joe"));
    QCOMPARE(Child<QLineEdit>(&dialog, "edtDomainCondition")->text(), QStringLiteral("spam.example"));
    TfrmAddEditSenderFilter domainOnly(nullptr, -1, "spam.example");
    QCOMPARE(int(ChosenCode(Child<QComboBox>(&domainOnly, "cboUserNameConditionType"))), int(kNoCondition));
    QCOMPARE(Child<QLineEdit>(&domainOnly, "edtDomainCondition")->text(), QStringLiteral("spam.example"));
}

void TRuleDialogsTest::friendAsDomainStoresTheDomainAlone()
{
    TfrmAddEditFriend dialog(nullptr, -1);
    Child<QRadioButton>(&dialog, "optAllUsersAtADomain")->setChecked(true);
    QLineEdit* edit = Child<QLineEdit>(&dialog, "edtCondition");
    dialog.show();
    edit->setFocus();
    // With the domain option chosen, a whole typed address is reduced to its domain. The record
    // gets type kFriendDomain and only "friends.example", and the friends listing shows it in that
    // form.
    QTest::keyClicks(edit, "pal@friends.example");
    PressOk(dialog);
    const TFilterRecord record = ReadRule(dialog.Position());
    QCOMPARE(int(record.Filter.FilterType), int(kFriendDomain));
    QCOMPARE(QString::fromStdString(record.Filter.Condition), QStringLiteral("friends.example"));
    const TRunResult listed = RunCli(Home->Folder(), {"friends", "list"});
    QVERIFY(QString::fromStdString(listed.Out).contains("\t10\tfriends.example"));

    // A new friend dialog with nothing entered is refused with a message when OK is pressed.
    TfrmAddEditFriend empty(nullptr, -1);
    QCOMPARE(PressOkAnswering(empty, QMessageBox::Ok), MessageText(1255));
}

void TRuleDialogsTest::friendTextsSurviveChoiceChanges()
{
    // A new friend dialog is titled 添加朋友, and an existing one 朋友属性. The text box is shared by the
    // three choices and is rewritten as the choice changes.
    TfrmAddEditFriend dialog(nullptr, -1, "ann@club.example", "");
    QCOMPARE(dialog.windowTitle(), QStringLiteral("添加朋友"));
    QLineEdit* edit = Child<QLineEdit>(&dialog, "edtCondition");
    QCOMPARE(edit->text(), QStringLiteral("ann@club.example"));
    Child<QRadioButton>(&dialog, "optAllUsersAtADomain")->setChecked(true);
    QCOMPARE(edit->text(), QStringLiteral("club.example"));
    // The domain typed replaces the domain of the address.
    dialog.show();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "other.example");
    Child<QRadioButton>(&dialog, "optSingleEmailAddress")->setChecked(true);
    QCOMPARE(edit->text(), QStringLiteral("ann@other.example"));
    // An empty list text takes the address.
    Child<QRadioButton>(&dialog, "optMailingList")->setChecked(true);
    QCOMPARE(edit->text(), QStringLiteral("ann@other.example"));
    PressOk(dialog);
    // Saving under the mailing-list choice stores kFriendMailingList. Reopening the rule checks
    // that radio button again.
    QCOMPARE(int(ReadRule(dialog.Position()).Filter.FilterType), int(kFriendMailingList));

    TfrmAddEditFriend reopened(nullptr, dialog.Position());
    QVERIFY(Child<QRadioButton>(&reopened, "optMailingList")->isChecked());
    QCOMPARE(reopened.windowTitle(), QStringLiteral("朋友属性"));
}

void TRuleDialogsTest::editKeepsWhatTheDialogDoesNotShow()
{
    RunCli(Home->Folder(), {"filters", "add", "--type", "8", "--condition", "14", "--action", "3"});
    const std::int64_t position = FirstRulePosition();
    // Sets a hit count that the dialog has no control for. An edit that rewrote the record from
    // the dialog's fields alone would lose it.
    TFiltersFile().WriteHitCountAt(position, 41);
    std::unique_ptr<TfrmRuleDialog> dialog = MakeRuleDialog(nullptr, kAttachmentFilter, position);
    // The edit title is message 1038, filled with the rule type's name.
    QCOMPARE(dialog->windowTitle(), MessageText(1038, {ToQString(FilterRuleName(kAttachmentFilter))}));
    Choose(dialog.get(), "cboActionType", kMarkSpamAction);
    PressOk(*dialog);
    const TFilterRecord record = ReadRule(position);
    QCOMPARE(record.HitCount, 41);
    QCOMPARE(int(record.Filter.ActionType), int(kMarkSpamAction));
}

void TRuleDialogsTest::templateValidatedInOrderThenSaved()
{
    TfrmAddEditComplaintsFile dialog(nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("添加投诉邮件"));
    dialog.show();
    // The OK button is looked up anew on each use rather than kept in a variable.
    auto ok = [&] { return Child<QDialogButtonBox>(&dialog, "bbxButtons")->button(QDialogButtonBox::Ok); };
    // Each step presses OK with one field still empty. The message names that field and focus
    // moves to it. The field is then filled before the next step, so the order description,
    // subject, message text is enforced.
    const std::pair<QWidget*, int> steps[] = {{Child<QLineEdit>(&dialog, "edtDescription"), 1236},
                                              {Child<QLineEdit>(&dialog, "edtSubject"), 1237},
                                              {Child<QPlainTextEdit>(&dialog, "mmMessageText"), 1238}};
    for (const auto& [control, text] : steps) {
        QString said;
        TModalAnswerer answer(PressMessageBoxButton(QMessageBox::Ok, &said));
        QTimer::singleShot(0, &dialog, [&] { ok()->click(); });
        answer.Wait();
        QCOMPARE(said, MessageText(text));
        QCOMPARE(dialog.focusWidget(), control);
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->setText(QString::fromUtf8("垃圾邮件投诉"));
        else
            static_cast<QPlainTextEdit*>(control)->setPlainText("line one\nline two");
    }
    Child<QCheckBox>(&dialog, "chkIncludeHeaders")->setChecked(true);
    ok()->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    TComplaintsFile saved(dialog.Path());
    saved.Load();
    QCOMPARE(ToQString(saved.Description), QString::fromUtf8("垃圾邮件投诉"));
    // The text shown with '\n' is saved with CR LF, and reopening the template shows it with '\n'
    // again.
    QCOMPARE(saved.MessageText, std::string("line one\r\nline two"));
    // Only the headers box was checked, so the message flag must stay off.
    QVERIFY(saved.IncludeHeaders && !saved.IncludeMessage);
    TfrmAddEditComplaintsFile edit(nullptr, dialog.Path());
    QCOMPARE(edit.windowTitle(), QStringLiteral("编辑投诉邮件"));
    QCOMPARE(Child<QPlainTextEdit>(&edit, "mmMessageText")->toPlainText(), QStringLiteral("line one\nline two"));
}

// A template whose file cannot be written (its folder is gone) says so and stays open.
void TRuleDialogsTest::templateThatCannotBeSavedStaysOpen()
{
    // The folder "gone" is never created under the home, so writing the template fails.
    TfrmAddEditComplaintsFile dialog(nullptr, Home->Folder() + "/gone/template.txt");
    Child<QLineEdit>(&dialog, "edtDescription")->setText("Complaint");
    Child<QLineEdit>(&dialog, "edtSubject")->setText("Spam");
    Child<QPlainTextEdit>(&dialog, "mmMessageText")->setPlainText("text");
    dialog.show();
    QString said;
    TModalAnswerer answer(PressMessageBoxButton(QMessageBox::Ok, &said));
    QTimer::singleShot(0, &dialog, [&] {
        Child<QDialogButtonBox>(&dialog, "bbxButtons")->button(QDialogButtonBox::Ok)->click();
    });
    QVERIFY(answer.Wait());
    // Only the start of the message is compared, because the rest varies with the failure.
    QVERIFY2(said.startsWith(QStringLiteral("无法保存")), qPrintable(said));
    QVERIFY(dialog.isVisible());
    // A failed save neither accepts nor closes the dialog. The result is still Rejected and the
    // dialog stays on screen.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

// On every page of the add-filter wizard each Alt+letter reaches one control.
void TRuleDialogsTest::wizardPagesHaveOneControlPerAltKey()
{
    TMessageRecord message;
    // The header gives the wizard a sender, a subject and a relay, so that each filter page below
    // has a proposal to show.
    message.SetHeaderText("From: Ann <ann@example.com>\r\nSubject: cheap offer\r\n"
                          "Received: from relay.example.cn (relay.example.cn [10.1.2.3])");
    TfrmAddFilter wizard(nullptr, message);
    wizard.show();
    // Collects the Alt letter of every button, and of every label that has a buddy. Only widgets
    // visible within the wizard count, and any letter held by more than one is reported. For
    // example, "Save && &Quit" is read as "Save  &Quit", which gives Q.
    auto clashes = [&] {
        std::map<QChar, QStringList> owners;
        for (QWidget* widget : wizard.findChildren<QWidget*>()) {
            QString text;
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                text = button->text();
            else if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy())
                text = label->text();
            // "&&" is a literal ampersand, not a shortcut. It is removed first so that the next
            // '&' found marks the real shortcut letter.
            const QString bare = QString(text).replace(QStringLiteral("&&"), QString());
            const qsizetype at = bare.indexOf('&');
            // Requiring a character after the '&' skips text that ends in a lone '&'.
            if (widget->isVisibleTo(&wizard) && at >= 0 && at + 1 < bare.size())
                owners[bare[at + 1].toUpper()] << widget->objectName();
        }
        QStringList found;
        for (const auto& [key, names] : owners)
            if (names.size() > 1)
                found << QStringLiteral("Alt+%1: %2").arg(key, names.join(u','));
        return found.join(u' ');
    };
    QCOMPARE(clashes(), QString());
    // The first page is checked, then each filter page reached through Next, going Back each time
    // so that the next type can be chosen.
    for (const char* type : {"optSenderFilter", "optSubjectFilter", "optCountryFilter", "optHeaderFilter"}) {
        QVERIFY2(Child<QRadioButton>(&wizard, type)->isEnabled(), type);
        Child<QRadioButton>(&wizard, type)->setChecked(true);
        Child<QPushButton>(&wizard, "btnNext")->click();
        QCOMPARE(clashes(), QString());
        Child<QPushButton>(&wizard, "btnBack")->click();
    }
}

// The operand boxes are sized for the Chinese font: a full operand of Chinese or of
// words, or three lines, shows without scrolling, and a date with the cursor after it.
void TRuleDialogsTest::operandBoxesShowTheirText()
{
    // 31 characters at two bytes each are 62 bytes, which is close to the 63-byte limit. The box
    // must show the longest operand that can be typed.
    const QString chinese = QString::fromUtf8("请确认您的帐户信息否则将被停用并删除所有邮件谢谢合作尽快办理"); // 31 characters, 62 bytes
    const struct {
        int Type;
        QString Text;
    } memos[] = {{kSubjectFilter, chinese},
                 {kSubjectFilter, "Re: your invoice"},
                 {kMessageTextFilter, chinese},
                 {kMessageTextFilter, "click here to verify your account details before it is closed"},
                 {kMessageTextFilter, QString::fromUtf8("第一行\n第二行 gjpq\n第三行")}};
    for (const auto& c : memos) {
        std::unique_ptr<TfrmRuleDialog> dialog = MakeRuleDialog(nullptr, static_cast<std::uint8_t>(c.Type), -1);
        auto* memo = Child<QPlainTextEdit>(dialog.get(), "mmCondition");
        memo->setPlainText(c.Text);
        dialog->show();
        // Waiting until the window is exposed lets the layout give the memo its final size before
        // heights are compared.
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        // The margin above the first line; the last block's rectangle holds the one below.
        qreal content = memo->document()->documentMargin();
        for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next())
            content += memo->document()->documentLayout()->blockBoundingRect(block).height();
        QVERIFY2(memo->viewport()->height() >= content,
                 qPrintable(QString("%1: %2 < %3").arg(c.Text).arg(memo->viewport()->height()).arg(content)));
        // A scroll bar maximum of 0 means the text needs no scrolling at all. The message prints
        // the three numbers to show how far it misses.
        QVERIFY2(memo->verticalScrollBar()->maximum() == 0, qPrintable(QString("%1: %2 %3 %4").arg(c.Text).arg(memo->verticalScrollBar()->maximum()).arg(memo->viewport()->height()).arg(content)));
    }

    std::unique_ptr<TfrmRuleDialog> dialog = MakeRuleDialog(nullptr, kDateFilter, -1);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    for (const char* name : {"dtpCondition", "dtpCondition1", "dtpCondition2"}) {
        auto* box = Child<QDateEdit>(dialog.get(), name);
        box->setDate(QDate(2026, 12, 28));
        // The date box must be at least as wide as its own size hint, and the text inside must
        // leave room for the cursor.
        QVERIFY(box->width() >= box->sizeHint().width());
        // QLineEdit draws its text 2 px inside each side; the cursor after the last digit
        // needs one pixel more, or the date scrolls.
        const QLineEdit* edit = box->findChild<QLineEdit*>();
        // Four pixels come off the contents width, two for each side, before comparing with the
        // text's advance. The strict comparison leaves at least the one pixel the cursor needs.
        QVERIFY2(edit->contentsRect().width() - 4 > edit->fontMetrics().horizontalAdvance(edit->text()), name);
    }
}

// QTEST_MAIN creates the application and runs every private slot. init and cleanup run around each
// test, and the data function supplies one run per row.
QTEST_MAIN(TRuleDialogsTest)
#include "rule_dialogs_test.moc"
