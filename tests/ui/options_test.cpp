// The options dialog: every control saved to its setting and shown again, the rules
// that switch controls off, the specified times, the proxy port check, the templates
// and the two apply buttons acting at once, and the main window and the filters manager
// taking the new settings.
#include "app/settings.h"
#include "filtering/complaints_file.h"
#include "filtering/filter_codes.h"
#include "filtering/filters_file.h"
#include "storage/default_account_properties_file.h"
#include "ui/common/qt_text.h"
#include "ui/main/main_actions.h"
#include "ui/main/main_window.h"
#include "ui/main/schedule_timer.h"
#include "ui/options/options_dialog.h"
#include "ui/options/options_enabling.h"
#include "ui/options/check_time_list.h"
#include "ui/rules/filters_window.h"

#include "support/modal_answerer.h"
#include "support/temp_home.h"
#include "support/widget_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolBar>
#include <QTreeView>
#include <QtTest>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>

namespace {

// Clicks the button; a modal widget it opens is closed and makes the result false.
bool ClickWithoutBox(QAbstractButton* button)
{
    // Set only by the guard's callback, and only when a modal widget is active when it fires.
    bool boxShown = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&boxShown] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            boxShown = true;
            modal->close();
        }
    });
    // The guard starts before the click because click() does not return while a modal box it
    // opened runs its own event loop; the timer fires inside that loop after two seconds and
    // closes the box so the click can return. If nothing modal opens, the click returns first and
    // the guard is destroyed before it fires.
    guard.start(2000);
    button->click();
    // True means no modal widget was active when the guard fired.
    return !boxShown;
}

// Opens the recipients menu from the button and clicks its item with the bit.
void ToggleRecipient(QAbstractButton* button, int bit)
{
    // The item is chosen from a timer because click() shows the menu and stays in its popup loop;
    // 50 ms later the callback runs inside that loop, triggers each action whose data equals the
    // bit, which flips that recipient in the set, and closes the menu so click() returns.
    QTimer::singleShot(50, [bit] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction* action : menu->actions())
            if (action->data().toInt() == bit)
                action->trigger();
        menu->close();
    });
    button->click();
}

// Writes a value the way a user would. The radio test comes first because a QRadioButton is also a
// QAbstractButton; a radio is only ever checked, and its value is ignored, since checking one
// option is how a choice is made. Widgets of other types are left as they are.
void SetControl(QWidget* control, const QVariant& value)
{
    if (auto* option = qobject_cast<QRadioButton*>(control))
        option->setChecked(true);
    else if (auto* box = qobject_cast<QAbstractButton*>(control))
        box->setChecked(value.toBool());
    else if (auto* spin = qobject_cast<QSpinBox*>(control))
        spin->setValue(value.toInt());
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        combo->setCurrentIndex(value.toInt());
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(value.toString());
}

// Reads back the same kind of value SetControl writes (check state, spin value, combo index or
// line text), so a table value can be compared with what is shown. A radio reads as its check
// state. Other widget types give an empty QVariant.
QVariant Shown(QWidget* control)
{
    if (auto* box = qobject_cast<QAbstractButton*>(control))
        return box->isChecked();
    if (auto* spin = qobject_cast<QSpinBox*>(control))
        return spin->value();
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->currentIndex();
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text();
    return {};
}

// These overloads wrap each settings getter's result in a QVariant so every Stored lambda in the
// table has one std::function type; strings become QString so they compare equal to the table's
// text values.
QVariant V(bool value) { return value; }
QVariant V(int value) { return value; }
QVariant V(double value) { return value; }
QVariant V(const std::string& value) { return QString::fromStdString(value); }

// Minutes past midnight, with seconds and milliseconds dropped: 9:30 gives 9 * 60 + 30 = 570.
int Minutes(TDateTime time)
{
    int hour, minute, second, millisecond;
    DecodeTime(time, hour, minute, second, millisecond);
    return hour * 60 + minute;
}

// Starts from 0 and lets TryEncodeTime fill in the hour and minute, with seconds and milliseconds
// zero.
TDateTime TimeOfDay(int hour, int minute)
{
    TDateTime time = 0;
    TryEncodeTime(hour, minute, 0, 0, time);
    return time;
}

// The recipients of every rule, by action.
std::map<int, int> RecipientsByAction()
{
    // Keyed by action type, so a later rule with the same action overwrites an earlier one and
    // each action keeps the recipients of the last rule read.
    std::map<int, int> recipients;
    TFiltersFile file;
    file.IterateByKinds(CodeSet({kSubjectFilter}), true, true);
    TFilterRecord record;
    // The scan runs First, then ReadNext and GoToNext until AtEnd; records that are not valid are
    // skipped, and EndScan closes the scan.
    file.First();
    while (!file.AtEnd()) {
        file.ReadNext(record);
        if (record.IsValid())
            recipients[record.Filter.ActionType] = record.Filter.ActionExtInfo;
        file.GoToNext();
    }
    file.EndScan();
    return recipients;
}

// Every settings file of the home, as bytes.
std::string SettingsFiles(const TTempHome& home)
{
    // Every .ini file under the home at any depth, joined in iteration order; the result is only
    // searched, or compared with another reading of the same tree.
    std::string bytes;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.Folder()))
        if (entry.path().extension() == ".ini")
            bytes += ReadFileBytes(entry.path().string());
    return bytes;
}

// Item texts in row order, so a list and a combo box can be compared with one QStringList
// equality.
QStringList Texts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

QStringList Texts(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// The path as raw bytes, the form compared with the item data of the template list and combo
// boxes.
QByteArray PathBytes(const std::string& path)
{
    return QByteArray::fromStdString(path);
}

} // namespace

// Each test slot runs in a new temporary home that init creates and cleanup destroys, so settings,
// rules and templates written by one test never reach the next.
class TOptionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void enablingRules();
    void specifiedTimeListLogic();
    void recentViewsAndProxyPortText();
    void everyControlSavedAndShownAgain();
    void cancelSavesNothingButTheApplyButtonsActed();
    void specifiedTimesAscendingWithDuplicateCheckAndRewrittenKeys();
    void proxyPortRefusedOnlyWhileTheProxyIsOn();
    void templatesAddEditDeleteOnDisk();
    void mainWindowAppliesTheSettingsAtOnce();
    void toolsTogglesAndTheDialogAgree();
    void filtersManagerOpensTheRulesPage();
    void sizeStaysOnEveryPage();

private:
    // Owned through a pointer so init can make a new home for each test and cleanup can destroy
    // it.
    std::unique_ptr<TTempHome> Home;
};

void TOptionsTest::init()
{
    Home = std::make_unique<TTempHome>();
    // Points the user configuration folder inside the temporary home, so anything written there
    // also lands in it.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((*Home)("xdg")));
    // Prepares the home through the command-line tool before any dialog or window reads it.
    Cli(Home->Folder(), {"init"});
}

void TOptionsTest::cleanup()
{
    Home.reset();
}

// Checks the pure functions that decide which controls are on, one table per options page.
void TOptionsTest::enablingRules()
{
    const struct {
        bool Toolbar, Popup, AutoClose;
        TDisplayEnabling Expected; // captions, auto-close box, seconds
    } display[] = {
        {true, true, true, {true, true, true}},    {false, true, true, {false, true, true}},
        {true, false, true, {true, false, false}}, {true, true, false, {true, true, false}},
    };
    for (const auto& c : display) {
        const TDisplayEnabling e = DisplayEnabling(c.Toolbar, c.Popup, c.AutoClose);
        QVERIFY(e.ToolbarCaptions == c.Expected.ToolbarCaptions && e.AutoClose == c.Expected.AutoClose &&
                e.AutoCloseSeconds == c.Expected.AutoCloseSeconds);
    }
    const struct {
        bool Timed, AtTimes, Selected;
        TCheckingEnabling Expected; // interval, list, add, update and delete
    } checking[] = {
        {true, false, true, {true, false, false, false}},
        {false, true, false, {false, true, true, false}},
        {false, true, true, {false, true, true, true}},
    };
    for (const auto& c : checking) {
        const TCheckingEnabling e = CheckingEnabling(c.Timed, c.AtTimes, c.Selected);
        QVERIFY(e.IntervalMinutes == c.Expected.IntervalMinutes && e.TimeList == c.Expected.TimeList &&
                e.Add == c.Expected.Add && e.UpdateDelete == c.Expected.UpdateDelete);
    }
    const struct {
        bool Proxy, Auth;
        int MailType;
        bool MailAuth;
        TProxyEnabling Expected; // http, http credentials, mail, mail credentials
    } proxy[] = {
        {false, true, 0, true, {false, false, false, false}},
        {true, false, 1, false, {true, false, true, false}},
        {true, true, 3, true, {true, true, true, true}},
        {false, true, 2, true, {false, false, true, true}},
    };
    for (const auto& c : proxy) {
        const TProxyEnabling e = ProxyEnabling(c.Proxy, c.Auth, c.MailType, c.MailAuth);
        QVERIFY(e.Http == c.Expected.Http && e.HttpCredentials == c.Expected.HttpCredentials &&
                e.Mail == c.Expected.Mail && e.MailCredentials == c.Expected.MailCredentials);
    }
}

void TOptionsTest::specifiedTimeListLogic()
{
    // Loaded out of order and with a time twice: listed once each, ascending.
    TCheckTimeList list({TimeOfDay(12, 0), TimeOfDay(8, 0), TimeOfDay(12, 0)});
    QCOMPARE(list.Minutes(), (std::vector<int>{480, 720}));
    // Add returns the index where the time is inserted: 570 sorts between 480 and 720, so 1; the
    // same time again gives -1.
    QCOMPARE(list.Add(9 * 60 + 30), 1);
    QCOMPARE(list.Add(9 * 60 + 30), -1);
    QCOMPARE(list.Update(1, 9 * 60 + 30), 1); // its own time
    QCOMPARE(list.Update(1, 8 * 60), -1);     // another entry's time
    // Updating entry 0 from 480 to 1380 leaves 570 and 720 first, so the moved entry ends at index
    // 2.
    QCOMPARE(list.Update(0, 23 * 60), 2);
    QCOMPARE(list.Minutes(), (std::vector<int>{570, 720, 1380}));
    // Delete returns the row to select next: removing the last of three gives 1; removing row 0 of
    // two gives 0; removing the only entry gives -1.
    QCOMPARE(list.Delete(2), 1);
    QCOMPARE(list.Delete(0), 0);
    QCOMPARE(list.Delete(0), -1);
    // The hour is not padded, while minutes and seconds are: 485 minutes gives 8:05:00.
    QCOMPARE(QString::fromStdString(TimeOfDayText(8 * 60 + 5)), QStringLiteral("8:05:00"));
}

void TOptionsTest::recentViewsAndProxyPortText()
{
    const struct {
        int OldType, OldDays, NewType, NewDays;
        bool Changed;
    } recent[] = {
        {1, 1, 1, 5, false}, {2, 1, 2, 5, true}, {0, 1, 2, 1, true}, {2, 3, 2, 3, false}, {2, 3, 1, 9, true},
    };
    for (const auto& c : recent)
        QCOMPARE(RecentViewChanged(c.OldType, c.OldDays, c.NewType, c.NewDays), c.Changed);
    const struct {
        const char* Text;
        bool Valid;
        int Port;
    } ports[] = {{"8080", true, 8080}, {"0", true, 0}, {" 3128 ", true, 3128}, {"", false, 0},
                 {"abc", false, 0},   {"-1", false, 0}, {"80x", false, 0},     {"99999999999", false, 0}};
    for (const auto& c : ports) {
        int port = 0;
        QCOMPARE(ParseProxyPort(c.Text, port), c.Valid);
        if (c.Valid)
            QCOMPARE(port, c.Port);
    }
}

// Three phases: set every control in one dialog and press OK, read each value through a new
// TSettings, then open a second dialog and read each control back.
void TOptionsTest::everyControlSavedAndShownAgain()
{
    struct TCase {
        const char* Control;
        QVariant Value;
        std::function<QVariant(const TSettings&)> Stored;
        QVariant Expected;
    };
// Makes a capture-free lambda calling one getter and wrapping the result with V, so every row
// shares the Stored type.
#define KEY(expr) [](const TSettings& s) { return V(s.expr); }
    // Each row gives the control, the value set, the getter and the stored result. Radios store a
    // type number (optReportNewMail gives 1); the ratio spin stores a fraction (29 gives 0.29);
    // port texts store integers ("8080" gives 8080).
    const TCase cases[] = {
        {"chkLaunchOnWindowsStartup", true, KEY(StartWithSystem()), true},
        {"chkMinimizeOnStartup", true, KEY(MinimizeOnStartup()), true},
        {"cboShowFolderOnStartup", 9, KEY(ShowFolderOnStartup()), 9},
        {"chkEnableSounds", false, KEY(EnableSounds()), false},
        {"chkAutoCheckForSoftUpdates", false, KEY(AutoCheckForSoftUpdates()), false},
        {"cboFontSize", 2, KEY(FontSize()), 2},
        {"chkShowHints", false, KEY(ShowHints()), false},
        {"chkShowToolbar", false, KEY(ShowToolbar()), false},
        {"chkShowToolbarCaptions", false, KEY(ShowToolbarCaptions()), false},
        {"chkShowStatusBar", false, KEY(ShowStatusBar()), false},
        {"chkPopupMessageBoxWhenNewMailComes", false, KEY(PopupMessageBoxWhenNewMailComes()), false},
        {"chkNewMailPromptWindowAutoClose", true, KEY(NewMailPromptWindowAutoClose()), true},
        {"spnedtNewMailPromptWindowAutoCloseSeconds", 30, KEY(NewMailPromptWindowAutoCloseSeconds()), 30},
        {"optReportNewMail", true, KEY(TrayIconReportNewMailType()), 1},
        {"chkCheckAllOnStartup", true, KEY(CheckAllOnStartup()), true},
        {"chkTimeCheck", false, KEY(TimeCheck()), false},
        {"spnedtIntervalMinutes", 25, KEY(IntervalMinutes()), 25},
        {"chkCheckAtSpecifiedTime", true, KEY(CheckAtSpecifiedTime()), true},
        {"chkUseSMTPRelayWhenForwardsMessage", true, KEY(UseSMTPRelayWhenForwardsMessage()), true},
        {"chkUseSMTPRelayWhenReportsSpam", true, KEY(UseSMTPRelayWhenReportsSpam()), true},
        {"chkUseSMTPRelayWhenComplains", true, KEY(UseSMTPRelayWhenComplains()), true},
        {"cboDefaultFilterActionType", 1, KEY(DefaultFilterActionType()), 1},
        {"chkAutoCheckForFilterUpdates", false, KEY(AutoCheckForFilterUpdates()), false},
        {"chkAutoMarkAsRead", false, KEY(AutoMarkAsRead()), false},
        {"spnedtAutoMarkAsReadAfterSeconds", 7, KEY(AutoMarkAsReadAfterSeconds()), 7},
        {"chkSaveACopyOfKilledMessages", false, KEY(SaveACopyOfKilledMessages()), false},
        {"chkShowWarningBeforeReportSpam", false, KEY(ShowWarningBeforeReportSpam()), false},
        {"optInboxRecentShowLastDays", true, KEY(ShowInboxRecentMessagesType()), 2},
        {"spnedtInboxRecentShowLastDays", 3, KEY(ShowInboxRecentLastDays()), 3},
        {"optKilledRecentShowLastCheck", true, KEY(ShowKilledRecentMessagesType()), 1},
        {"spnedtKilledRecentShowLastDays", 4, KEY(ShowKilledRecentLastDays()), 4},
        {"chkUseProxy", true, KEY(UseProxy()), true},
        {"edtProxyServer", "proxy.example", KEY(ProxyServer()), "proxy.example"},
        {"edtProxyPort", "8080", KEY(ProxyPort()), 8080},
        {"chkProxyRequiresAuthentication", true, KEY(ProxyAuthentication()), true},
        {"edtProxyUsername", "proxyuser", KEY(ProxyUsername()), "proxyuser"},
        {"edtProxyPassword", "proxy-secret", KEY(ProxyPassword()), "proxy-secret"},
        {"cboMailProxyType", 3, KEY(MailProxyType()), 3},
        {"edtMailProxyServer", "socks.example", KEY(MailProxyServer()), "socks.example"},
        {"edtMailProxyPort", "1081", KEY(MailProxyPort()), 1081},
        {"chkMailProxyRequiresAuthentication", true, KEY(MailProxyAuthentication()), true},
        {"edtMailProxyUsername", "mailuser", KEY(MailProxyUsername()), "mailuser"},
        {"edtMailProxyPassword", "mail-secret", KEY(MailProxyPassword()), "mail-secret"},
        {"chkClearDeletedMessageOnExit", true, KEY(ClearDeletedMessageOnExit()), true},
        {"chkClearKilledMessageOnExit", true, KEY(ClearKilledMessageOnExit()), true},
        {"spnedtRequireCompressingRatio", 29, KEY(RequireCompressingRatio()), 0.29},
        {"chkNeverAutoKillMessage", true, KEY(NeverAutoKillMessage()), true},
        // Switched off by the box above, and saved as it stands.
        {"chkNeverAutoSendErrorMessageAndComplain", true, KEY(NeverAutoSendErrorMessageAndComplain()), true},
        {"chkShowKillAnyway", true, KEY(ShowKillAnyway()), true},
        {"spnedtMaxCheckingThreadCount", 4, KEY(MaxCheckingThreadCount()), 4},
        {"spnedtMaxOpenedInboxFileCount", 12, KEY(MaxOpenedInboxFileCount()), 12},
        {"chkTroubleShootingLogToFile", false, KEY(TroubleShootingLogToFile()), false},
        {"chkPasswordsInKeyring", false, KEY(PasswordsInKeyring()), false},
    };
#undef KEY
    {
        // The braces end this dialog before the settings are read afresh.
        TfrmOptions options(nullptr);
        QCOMPARE(Child<QTabWidget>(&options, "pgctrOptions")->currentIndex(), 0);
        for (const TCase& c : cases) {
            // Each value must differ from what the dialog shows on opening, so the later read-back
            // proves a save rather than an unchanged value.
            QVERIFY2(Shown(Child(&options, c.Control)) != c.Value, c.Control); // a change, not the default
            SetControl(Child(&options, c.Control), c.Value);
        }
        // Checked after the loop, once the box above it has been ticked.
        QVERIFY(!Child(&options, "chkNeverAutoSendErrorMessageAndComplain")->isEnabled());
        // Row 3 unticked here is read back as an inactive filter type, while row 2 stays active.
        Child<QListWidget>(&options, "clbActiveFilterType")->item(3)->setCheckState(Qt::Unchecked);
        // The complaint set held 4 and 8 (12); toggling 8 leaves 4.
        ToggleRecipient(Child<QAbstractButton>(&options, "btnDefaultComplaintRecipients"), 8);
        // The other default properties, changed meanwhile from the connection page, stay.
        QVERIFY(ClickAnswering(Child<QAbstractButton>(&options, "btnDefaultAccountProperties"), [](QWidget* modal) {
            auto* timeout = Child<QSlider>(modal, "trckbrTimeout");
            timeout->setValue(timeout->maximum());
            Child<QAbstractButton>(modal, "btnOK")->click();
        }));
        // OK must close without any modal box, such as the refusal shown by the proxy port test.
        QVERIFY(ClickWithoutBox(Child<QAbstractButton>(&options, "btnOK")));
        QVERIFY(options.Changed());
        // Both recent flags are set because each recent radio chosen was unchecked on opening, so
        // its type changed.
        QVERIFY(options.InboxRecentChanged());
        QVERIFY(options.KilledRecentChanged());
    }
    {
        // A new TSettings reads only what the dialog saved.
        const TSettings settings;
        for (const TCase& c : cases) {
            const QVariant stored = c.Stored(settings);
            // 29 / 100 has no exact binary form, so the ratio is compared within 1e-9.
            if (c.Expected.typeId() == QMetaType::Double)
                QVERIFY2(qAbs(stored.toDouble() - c.Expected.toDouble()) < 1e-9, c.Control);
            else
                QVERIFY2(stored == c.Expected, qPrintable(QStringLiteral("%1: %2").arg(c.Control, stored.toString())));
        }
        QVERIFY(!settings.FilterTypeActive(3));
        QVERIFY(settings.FilterTypeActive(2));
        QCOMPARE(settings.DefaultComplainToActionExtInfo(), 4); // 4 and 8, 8 taken away
        // The error recipients were not touched in this test and are expected at 2.
        QCOMPARE(settings.DefaultSendErrorMessageToActionExtInfo(), 2);
    }
    // Neither proxy password may appear in the bytes of any .ini file under the home.
    const std::string files = SettingsFiles(*Home);
    QVERIFY(files.find("proxy-secret") == std::string::npos);
    QVERIFY(files.find("mail-secret") == std::string::npos);
    TDefaultAccountPropertiesRecord defaults;
    TDefaultAccountPropertiesFile().ReadRecord(defaults);
    QCOMPARE(defaults.General.Timeout, 300);
    QCOMPARE(defaults.General.ConnectionType, std::uint8_t(0));

    // A second dialog must show every table value again, proving the saved values load back into
    // the same controls.
    TfrmOptions again(nullptr);
    for (const TCase& c : cases)
        QVERIFY2(Shown(Child(&again, c.Control)) == c.Value, c.Control);
    QCOMPARE(Child<QListWidget>(&again, "clbActiveFilterType")->item(3)->checkState(), Qt::Unchecked);
    QCOMPARE(Child<QListWidget>(&again, "clbActiveFilterType")->item(2)->checkState(), Qt::Checked);
}

void TOptionsTest::cancelSavesNothingButTheApplyButtonsActed()
{
    // Two rules: action 5 sent to 2 and action 4 sent to 12 (bits 4 and 8).
    Cli(Home->Folder(), {"filters", "add", "--type", "1", "--condition", "1", "--value", "offer", "--action", "5",
                         "--recipients", "2"});
    Cli(Home->Folder(), {"filters", "add", "--type", "1", "--condition", "1", "--value", "deal", "--action", "4",
                         "--recipients", "12"});
    // Snapshot taken before the dialog opens, to prove Cancel writes nothing.
    const std::string before = SettingsFiles(*Home);
    TfrmOptions options(nullptr);
    SetControl(Child(&options, "chkMinimizeOnStartup"), true);
    SetControl(Child(&options, "spnedtRequireCompressingRatio"), 50);
    // The error recipients 2 gain bit 1 and become 3.
    ToggleRecipient(Child<QAbstractButton>(&options, "btnDefaultErrorMessageRecipients"), 1);
    ToggleRecipient(Child<QAbstractButton>(&options, "btnDefaultComplaintRecipients"), 16);
    QString question;
    // Yes applies the dialog's error set to the existing rule at once, so action 5 becomes 3; No
    // below leaves action 4 at 12 although bit 16 was toggled.
    QVERIFY(ClickAnswering(Child<QAbstractButton>(&options, "btnApplyDefaultErrorMessageRecipients"),
                           PressMessageBoxButton(QMessageBox::Yes, &question)));
    QCOMPARE(question, MessageText(1242));
    QVERIFY(ClickAnswering(Child<QAbstractButton>(&options, "btnApplyDefaultComplaintRecipients"),
                           PressMessageBoxButton(QMessageBox::No, &question)));
    QCOMPARE(question, MessageText(1243));
    // The error rule took the dialog's set at once; the complaint rule was left alone.
    QCOMPARE(RecipientsByAction(), (std::map<int, int>{{4, 12}, {5, 3}}));
    Child<QAbstractButton>(&options, "btnCancel")->click();
    // Cancel saves no setting, yet the rule written by the apply button stays, because it went
    // into the rules file rather than the settings.
    QVERIFY(!options.Changed());
    QCOMPARE(SettingsFiles(*Home), before);
    QCOMPARE(RecipientsByAction(), (std::map<int, int>{{4, 12}, {5, 3}}));
}

void TOptionsTest::specifiedTimesAscendingWithDuplicateCheckAndRewrittenKeys()
{
    {
        // The five times are written through TSettings in their own scope, keys 1 to 5, before the
        // dialog loads them.
        TSettings settings;
        settings.SetCheckAtSpecifiedTime(true);
        const int times[][2] = {{7, 0}, {9, 30}, {12, 0}, {15, 0}, {18, 0}};
        for (int n = 0; n < 5; ++n)
            settings.SetSpecifiedTime(n + 1, TimeOfDay(times[n][0], times[n][1]));
    }
    TfrmOptions options(nullptr);
    auto* list = Child<QListWidget>(&options, "lstSpecifiedTime");
    auto* picker = Child<QTimeEdit>(&options, "dtpSpecifiedTime");
    auto* add = Child<QAbstractButton>(&options, "btnAddSpecifiedTime");
    auto* update = Child<QAbstractButton>(&options, "btnUpdateSpecifiedTime");
    auto* remove = Child<QAbstractButton>(&options, "btnDeleteSpecifiedTime");
    // The first entry is selected on opening and the picker shows its time.
    QCOMPARE(Texts(list), (QStringList{"7:00:00", "9:30:00", "12:00:00", "15:00:00", "18:00:00"}));
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(picker->time(), QTime(7, 0));

    list->setCurrentRow(4);
    remove->click();
    // Removing the last of five rows selects the new last row, 3; removing row 0 keeps row 0
    // selected, and the picker follows the selection to 9:30.
    QCOMPARE(list->currentRow(), 3); // the removed entry was the last
    list->setCurrentRow(0);
    remove->click();
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(picker->time(), QTime(9, 30));

    // Seconds are cut, so 9:30:40 equals the existing 9:30 and Add is refused with a message
    // naming it; the list keeps 9:30, 12:00 and 15:00.
    picker->setTime(QTime(9, 30, 40));
    QString text;
    QVERIFY(ClickAnswering(add, PressMessageBoxButton(QMessageBox::Ok, &text)));
    QCOMPARE(text, MessageText(1031, {"9:30:00"}));
    QCOMPARE(picker->time(), QTime(9, 30)); // seconds cut
    QCOMPARE(list->count(), 3);

    list->setCurrentRow(1);
    QVERIFY(ClickWithoutBox(update)); // 12:00 to its own time
    QCOMPARE(list->currentRow(), 1);
    list->setCurrentRow(2);
    picker->setTime(QTime(8, 0));
    // 15:00 becomes 8:00 and sorts first, so the selection follows it to row 0.
    QVERIFY(ClickWithoutBox(update)); // 15:00 becomes 8:00 and moves to the top
    QCOMPARE(Texts(list), (QStringList{"8:00:00", "9:30:00", "12:00:00"}));
    QCOMPARE(list->currentRow(), 0);
    picker->setTime(QTime(12, 0));
    // Selecting a row moves the picker to that row's time, so 12:00 is set again after the
    // selection; updating 9:30 to 12:00 then collides with row 2 and is refused.
    list->setCurrentRow(1);
    picker->setTime(QTime(12, 0));
    QVERIFY(ClickAnswering(update, PressMessageBoxButton(QMessageBox::Ok, &text)));
    QCOMPARE(text, MessageText(1031, {"12:00:00"}));

    // The three times are saved in ascending order: 8:00, 9:30 and 12:00 are 480, 570 and 720
    // minutes.
    QVERIFY(ClickWithoutBox(Child<QAbstractButton>(&options, "btnOK")));
    const TSettings settings;
    std::vector<int> stored;
    for (TDateTime time : settings.SpecifiedTimes())
        stored.push_back(Minutes(time));
    QCOMPARE(stored, (std::vector<int>{480, 570, 720}));
    // Keys 4 and 5, written before the dialog, are empty afterwards and their names are gone from
    // every .ini file, so the save rewrites the keys instead of leaving old ones.
    QCOMPARE(settings.SpecifiedTime(4), kEmptyDate);
    QCOMPARE(settings.SpecifiedTime(5), kEmptyDate);
    const std::string files = SettingsFiles(*Home);
    QVERIFY(files.find("SpecifiedTime4") == std::string::npos);
    QVERIFY(files.find("SpecifiedTime5") == std::string::npos);

    // Switched off, the list and its buttons are off too.
    TfrmOptions again(nullptr);
    // Unticking the box switches off the list, Add and Delete at once.
    SetControl(Child(&again, "chkCheckAtSpecifiedTime"), false);
    QVERIFY(!Child(&again, "lstSpecifiedTime")->isEnabled());
    QVERIFY(!Child(&again, "btnAddSpecifiedTime")->isEnabled());
    QVERIFY(!Child(&again, "btnDeleteSpecifiedTime")->isEnabled());
}

void TOptionsTest::proxyPortRefusedOnlyWhileTheProxyIsOn()
{
    const struct {
        bool UseProxy;
        const char* Port;
        bool Refused;
        int Stored;
    } cases[] = {
        {true, "abc", true, 0}, {true, "-1", true, 0}, {false, "abc", false, 0}, {true, "3128", false, 3128},
    };
    for (const auto& c : cases) {
        TfrmOptions options(nullptr);
        SetControl(Child(&options, "chkUseProxy"), c.UseProxy);
        SetControl(Child(&options, "edtProxyPort"), c.Port);
        // The mail port text is never a number, yet no case is refused for it, and after a save it
        // reads back as 0.
        SetControl(Child(&options, "edtMailProxyPort"), "not a port");
        auto* ok = Child<QAbstractButton>(&options, "btnOK");
        if (c.Refused) {
            QString text;
            QVERIFY(ClickAnswering(ok, PressMessageBoxButton(QMessageBox::Ok, &text)));
            QCOMPARE(text, MessageText(1405));
            // On a refusal the dialog shows the page holding the port, keeps Changed false and
            // saves nothing, so UseProxy still reads false.
            auto* pages = Child<QTabWidget>(&options, "pgctrOptions");
            QCOMPARE(pages->tabText(pages->currentIndex()), QString::fromUtf8("代理服务器"));
            QVERIFY(!options.Changed());
            QVERIFY(!TSettings().UseProxy());
        } else {
            QVERIFY(ClickWithoutBox(ok));
            QVERIFY(options.Changed());
            const TSettings settings;
            QCOMPARE(settings.ProxyPort(), c.Stored);
            QCOMPARE(settings.MailProxyPort(), 0);
        }
    }
}

void TOptionsTest::templatesAddEditDeleteOnDisk()
{
    // The shipped templates on disk; at least three are needed so each of the three uses can hold
    // one.
    const std::vector<TComplaintsFileInfo> shipped = ComplaintsFileList();
    QVERIFY(shipped.size() >= 3);
    const int count = static_cast<int>(shipped.size());
    std::string adminPath;
    TfrmOptions options(nullptr);
    auto* list = Child<QListWidget>(&options, "lstComplaintMessage");
    QComboBox* const choices[] = {Child<QComboBox>(&options, "cboErrorMessages"),
                                  Child<QComboBox>(&options, "cboComplainToUsers"),
                                  Child<QComboBox>(&options, "cboComplainToAdmins")};
    {
        const TSettings settings;
        adminPath = settings.DefaultComplainToAdminMessageFilePathName();
        const std::string stored[] = {settings.DefaultSendErrorMessageFilePathName(),
                                      settings.DefaultComplainToUserMessageFilePathName(), adminPath};
        // Each combo lists the same texts as the template list and selects the template whose
        // path, kept as item data, matches its saved setting.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(Texts(choices[i]), Texts(list));
            QCOMPARE(choices[i]->currentData().toByteArray(), PathBytes(stored[i]));
        }
    }
    QCOMPARE(list->count(), count);
    QCOMPARE(list->currentRow(), 0);

    QVERIFY(ClickAnswering(Child<QAbstractButton>(&options, "btnAddComplaintMessage"), [](QWidget* modal) {
        Child<QLineEdit>(modal, "edtDescription")->setText(QString::fromUtf8("广告投诉"));
        Child<QLineEdit>(modal, "edtSubject")->setText(QStringLiteral("Unwanted mail"));
        Child<QPlainTextEdit>(modal, "mmMessageText")->setPlainText(QStringLiteral("Please stop it."));
        Child<QDialogButtonBox>(modal, "bbxButtons")->button(QDialogButtonBox::Ok)->click();
    }));
    // The new template is appended at row count, selected, written to the file named in its item
    // data, and shown in all three combos.
    QCOMPARE(list->count(), count + 1);
    QCOMPARE(list->currentRow(), count);
    QCOMPARE(list->currentItem()->text(), QString::fromUtf8("广告投诉"));
    const QByteArray added = list->currentItem()->data(Qt::UserRole).toByteArray();
    QVERIFY(std::filesystem::exists(added.toStdString()));
    for (QComboBox* combo : choices)
        QCOMPARE(Texts(combo), Texts(list));

    QVERIFY(ClickAnswering(Child<QAbstractButton>(&options, "btnEditComplaintMessage"), [](QWidget* modal) {
        Child<QLineEdit>(modal, "edtDescription")->setText(QString::fromUtf8("广告投诉（改）"));
        Child<QDialogButtonBox>(modal, "bbxButtons")->button(QDialogButtonBox::Ok)->click();
    }));
    // Editing renames the entry in the list, in each combo, and inside the template file itself.
    QCOMPARE(list->item(count)->text(), QString::fromUtf8("广告投诉（改）"));
    for (QComboBox* combo : choices)
        QCOMPARE(combo->itemText(count), QString::fromUtf8("广告投诉（改）"));
    QCOMPARE(ToQString(TComplaintsFile::DescriptionOf(added.toStdString())),
             QString::fromUtf8("广告投诉（改）"));
    // The error messages combo now points to the new template, which is what the save below
    // stores.
    choices[0]->setCurrentIndex(count);

    // Delete the administrators' template: "No" keeps it, "Yes" removes it from disk.
    const int adminRow = choices[2]->currentIndex();
    list->setCurrentRow(adminRow);
    QString question;
    QVERIFY(ClickAnswering(Child<QAbstractButton>(&options, "btnDeleteComplaintMessage"),
                           PressMessageBoxButton(QMessageBox::No, &question)));
    QCOMPARE(question, MessageText(1241));
    QCOMPARE(list->count(), count + 1);
    QVERIFY(ClickAnswering(Child<QAbstractButton>(&options, "btnDeleteComplaintMessage"),
                           PressMessageBoxButton(QMessageBox::Yes)));
    QVERIFY(!std::filesystem::exists(adminPath));
    QCOMPARE(list->count(), count);
    // After the deletion the selection stays on the same row, or moves to the new last row when
    // the deleted one was last.
    QCOMPARE(list->currentRow(), std::min(adminRow, count - 1));
    for (QComboBox* combo : choices)
        QCOMPARE(Texts(combo), Texts(list));
    // The combo that pointed at the deleted template is left with no selection, and the admin
    // setting is saved as an empty path.
    QCOMPARE(choices[2]->currentIndex(), -1);

    QVERIFY(ClickWithoutBox(Child<QAbstractButton>(&options, "btnOK")));
    const TSettings settings;
    QCOMPARE(PathBytes(settings.DefaultSendErrorMessageFilePathName()), added);
    QCOMPARE(settings.DefaultComplainToAdminMessageFilePathName(), std::string());
    QCOMPARE(PathBytes(settings.DefaultComplainToUserMessageFilePathName()), choices[1]->currentData().toByteArray());
    // Only the deleted template is gone from disk; the added one brings the count back to its
    // starting number.
    QCOMPARE(static_cast<int>(ComplaintsFileList().size()), count);
}

void TOptionsTest::mainWindowAppliesTheSettingsAtOnce()
{
    // An account is added with its password given on standard input.
    Cli(Home->Folder(), {"account", "add", "--name", "Work", "--host", "127.0.0.1", "--port", "9", "--user", "bob",
                         "--password-stdin"},
        "secret\n");
    TfrmMain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Screenshots are saved only when this variable names a folder.
    const QByteArray shots = qgetenv("QUORVIX_SHOTS");
    if (!shots.isEmpty())
        window.grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/main-before.png"));
    auto* toolbar = window.findChild<QToolBar*>("tlbrMain");
    auto* list = window.findChild<QTreeView*>("lvwMessageView");
    QVERIFY(toolbar && list);
    const int fontBefore = list->font().pointSize();
    QCOMPARE(toolbar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    QVERIFY(window.statusBar()->isVisible());
    // The starting state: captions under icons, a visible status bar and a running check timer.
    QVERIFY(window.Timer().Running());

    // Answers the options dialog when it appears: captions, status bar and timed checking off,
    // font size index 3.
    TModalAnswerer answer([](QWidget* modal) {
        SetControl(Child(modal, "chkShowToolbarCaptions"), false);
        SetControl(Child(modal, "cboFontSize"), 3);
        SetControl(Child(modal, "chkShowStatusBar"), false);
        SetControl(Child(modal, "chkTimeCheck"), false);
        Child<QAbstractButton>(modal, "btnOK")->click();
    });
    // Triggered from the event loop after Wait starts, because the dialog is modal and its
    // answerer must already be waiting when it opens.
    QTimer::singleShot(0, &window, [&window] { window.Actions().ToolsOptions->trigger(); });
    QVERIFY(answer.Wait());
    QCOMPARE(toolbar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    QVERIFY(!window.statusBar()->isVisible());
    // Font size index 3 gives the message list six points more than at the start, and switching
    // timed checking off stops the timer.
    QCOMPARE(list->font().pointSize(), fontBefore + 6);
    QVERIFY(!window.Timer().Running());
    if (!shots.isEmpty()) {
        QTest::qWait(200); // the layout catches up
        window.grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/main-after.png"));
    }

    // The tray's item opens it too; cancelled, nothing changes.
    TModalAnswerer cancel([](QWidget* modal) {
        QVERIFY(qobject_cast<TfrmOptions*>(modal));
        SetControl(Child(modal, "chkShowStatusBar"), true);
        Child<QAbstractButton>(modal, "btnCancel")->click();
    });
    // The tray's action opens the same dialog; the status bar box ticked before Cancel leaves the
    // bar hidden.
    QTimer::singleShot(0, &window, [&window] { window.Actions().TrayOptions->trigger(); });
    QVERIFY(cancel.Wait());
    QVERIFY(!window.statusBar()->isVisible());
    window.ExitProgram();
}

void TOptionsTest::toolsTogglesAndTheDialogAgree()
{
    TfrmMain window;
    TMainActions& a = window.Actions();
    // The check marks are refreshed from the settings when the Tools menu is about to show.
    Q_EMIT a.ToolsMenu->aboutToShow();
    QVERIFY(!a.ToolsStartWithSystem->isChecked() && !a.ToolsMinimizeOnStartup->isChecked() &&
            a.ToolsPopupOnNewMail->isChecked());
    // Each trigger flips its setting and saves it at once, as the following block reads back.
    a.ToolsStartWithSystem->trigger();
    a.ToolsMinimizeOnStartup->trigger();
    a.ToolsPopupOnNewMail->trigger();
    {
        const TSettings settings;
        QVERIFY(settings.StartWithSystem() && settings.MinimizeOnStartup() &&
                !settings.PopupMessageBoxWhenNewMailComes());
    }
    // The dialog opened next must show the three values the menu saved; two are then switched off
    // and saved with OK.
    TModalAnswerer answer([](QWidget* modal) {
        QCOMPARE(Shown(Child(modal, "chkLaunchOnWindowsStartup")), QVariant(true));
        QCOMPARE(Shown(Child(modal, "chkMinimizeOnStartup")), QVariant(true));
        QCOMPARE(Shown(Child(modal, "chkPopupMessageBoxWhenNewMailComes")), QVariant(false));
        SetControl(Child(modal, "chkLaunchOnWindowsStartup"), false);
        SetControl(Child(modal, "chkMinimizeOnStartup"), false);
        Child<QAbstractButton>(modal, "btnOK")->click();
    });
    QTimer::singleShot(0, &window, [&a] { a.ToolsOptions->trigger(); });
    QVERIFY(answer.Wait());
    Q_EMIT a.ToolsMenu->aboutToShow();
    QVERIFY(!a.ToolsStartWithSystem->isChecked() && !a.ToolsMinimizeOnStartup->isChecked() &&
            !a.ToolsPopupOnNewMail->isChecked());
    QVERIFY(!TSettings().StartWithSystem());
    window.ExitProgram();
}

// The manager's Options button opens the dialog on the rules page; choosing the inbox last-check
// radio changes only the inbox recent view, so the killed flag stays false.
void TOptionsTest::filtersManagerOpensTheRulesPage()
{
    TfrmFilters manager;
    QVERIFY(!manager.SettingsChanged());
    QVERIFY(ClickAnswering(Child<QAbstractButton>(&manager, "btnOptions"), [](QWidget* modal) {
        auto* pages = Child<QTabWidget>(modal, "pgctrOptions");
        QCOMPARE(pages->tabText(pages->currentIndex()), QString::fromUtf8("邮件规则"));
        SetControl(Child(modal, "optInboxRecentShowLastCheck"), true);
        Child<QAbstractButton>(modal, "btnOK")->click();
    }));
    QVERIFY(manager.SettingsChanged());
    QVERIFY(manager.InboxRecentChanged());
    QVERIFY(!manager.KilledRecentChanged());
}

// The dialog keeps one size whichever page is shown (高级, with its wrapped texts, made
// it taller).
void TOptionsTest::sizeStaysOnEveryPage()
{
    // The dialog is shown first so its layout applies before the first size is taken.
    TfrmOptions dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* pages = Child<QTabWidget>(&dialog, "pgctrOptions");
    const QSize first = dialog.size();
    for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        // Posted layout events are delivered before each page's size is compared with the first.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY2(dialog.size() == first, qPrintable(pages->tabText(page)));
    }
}

// Creates the application and runs each private slot as a test, with init before and cleanup after
// each one.
QTEST_MAIN(TOptionsTest)
#include "options_test.moc"
