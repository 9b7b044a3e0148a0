// The filters and friends managers, the find dialog and the friend-import wizard, and
// a rule and a friend made in them acting at the next check against Dovecot.
#include "app/global_names.h"
#include "app/settings.h"
#include "filtering/countries_file.h"
#include "filtering/filters_file.h"
#include "ui/common/qt_text.h"
#include "ui/common/window_helpers.h"
#include "ui/import/import_friends_wizard.h"
#include "ui/main/main_window.h"
#include "ui/rules/filters_window.h"
#include "ui/rules/find_filter_dialog.h"
#include "ui/rules/rule_dialog.h"
#include "ui/rules/friends_window.h"
#include "ui/rules/rule_list.h"

#include "integration/test_server.h"
#include "support/cli_output.h"
#include "support/modal_answerer.h"
#include "support/temp_home.h"
#include "support/widget_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>

#include <filesystem>
#include <memory>

namespace {

// The password given both to the test server and, on stdin, to the CLI's account add; the two must
// match for the check to log in.
const char kPassword[] = "secret";

// Returns the Position of the first record of the given kind, or -1 when the file has none.
// Callers pass the result straight to ReadAt, WriteAt or the CLI's remove command, so they rely on
// a record of that kind having been added first.
std::int64_t PositionOfFirst(std::uint8_t kind)
{
    TFiltersFile file;
    file.IterateByKinds(CodeSet({kind}), true, true);
    TFilterRecord record;
    file.First();
    // First followed by AtEnd turns an empty iteration into -1 without reading any record.
    if (file.AtEnd())
        return -1;
    file.ReadNext(record);
    return record.Position;
}

// Gathers one column's text from every top-level row in display order, so a comparison checks the
// content and the sort order together; for example, sorted hit counts give {"2", "9", "10"}.
QStringList Column(const TRuleList* list, int column)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(column);
    return texts;
}

} // namespace

// Each private slot is one test; QtTest runs init before it and cleanup after it, so every test
// starts with its own freshly initialised home.
class TRuleManagersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void listsShowEveryKindAndTheSuspiciousTests();
    void systemRulesHiddenSuspiciousTestsStay();
    void attributeBitsForbidEditAndDelete();
    void hitCountsSortAsNumbersAndTheChoiceIsKept();
    void closingWithoutAChangeLeavesTheFilesAlone();
    void deleteAsksAndTheCloseRewrites();
    void suspiciousTestAndCountriesChangeTheirFilesAtOnce();
    void findMatchesByCaseAndExactness();
    void backupAndImportRules();
    void friendsManagerBacksUpOnlyTheUsersFriends();
    void friendImportedAndRuleAddedActAtTheNextCheck();

private:
    std::unique_ptr<TTempHome> Home;
    std::unique_ptr<TTestServer> Server;
};

void TRuleManagersTest::init()
{
    // A new temporary home per test keeps the filters, friends and settings written by one test
    // away from the next; the CLI's init creates the data files before any window opens them.
    Home = std::make_unique<TTempHome>();
    Cli(Home->Folder(), {"init"});
}

void TRuleManagersTest::cleanup()
{
    // Only the last test starts a server; resetting both here means nothing from it outlives that
    // test.
    Home.reset();
    Server.reset();
}

void TRuleManagersTest::listsShowEveryKindAndTheSuspiciousTests()
{
    // This sender rule has two conditions, so the list shows the first in column 0 and the second
    // in column 1, with the case flag in column 2 and the action in column 3.
    Cli(Home->Folder(), {"filters", "add", "--type", "0", "--condition", "4", "--value", "joe", "--condition2", "4",
                         "--value2", "spam.example", "--action", "3"});
    // This rule is case-sensitive and the sender rule is not, so column 2 of the two lists shows
    // the two different flag texts.
    Cli(Home->Folder(), {"filters", "add", "--type", "4", "--field", "X-Mailer", "--condition", "1", "--value",
                         "bulk", "--case-sensitive", "--action", "2"});
    Cli(Home->Folder(), {"filters", "add", "--type", "8", "--condition", "14", "--action", "1"});
    Cli(Home->Folder(), {"filters", "add", "--type", "65", "--action", "2"});
    Cli(Home->Folder(), {"friends", "add", "pal@friends.example"});
    TfrmFilters manager;
    TRuleList* sender = manager.ListOf(kSenderFilter);
    QCOMPARE(sender->topLevelItemCount(), 1);
    QCOMPARE(sender->topLevelItem(0)->text(0), QString::fromUtf8("等于 'joe'"));
    QCOMPARE(sender->topLevelItem(0)->text(1), QString::fromUtf8("等于 'spam.example'"));
    QCOMPARE(sender->topLevelItem(0)->text(2), QString::fromUtf8("否"));
    QCOMPARE(sender->topLevelItem(0)->text(3), QString::fromUtf8("杀除"));
    TRuleList* header = manager.ListOf(kHeaderFilter);
    QCOMPARE(header->topLevelItem(0)->text(0), QStringLiteral("X-Mailer"));
    QCOMPARE(header->topLevelItem(0)->text(2), QString::fromUtf8("是"));
    QCOMPARE(manager.ListOf(kAttachmentFilter)->topLevelItem(0)->text(1), QString::fromUtf8("标记为可疑邮件，但不杀除"));
    // No subject rule was added, so this list stays empty: each list holds only its own kind.
    QCOMPARE(manager.ListOf(kSubjectFilter)->topLevelItemCount(), 0);
    QCOMPARE(ChosenCode(Child<QComboBox>(&manager, "cboSendersAddressIsNotReply")), kMarkSpamAction);
    QCOMPARE(ChosenCode(Child<QComboBox>(&manager, "cboSendersAddressIsInvalid")), kIgnoreAction);
    QTabWidget* pages = Child<QTabWidget>(&manager, "pgcFilters");
    // Ten pages; index 8 holds the country list, and on index 7 Find is off while on index 2 it is
    // on, so the buttons are re-evaluated on every page change.
    QCOMPARE(pages->count(), 10);
    QCOMPARE(pages->tabText(0), QString::fromUtf8("邮件正文"));
    QCOMPARE(pages->tabText(9), QString::fromUtf8("其他"));
    // Country and suspicious pages: no list commands.
    pages->setCurrentIndex(8);
    QVERIFY(!Child<QPushButton>(&manager, "btnAdd")->isEnabled());
    QVERIFY(!Child<QCheckBox>(&manager, "chkShowUserFilters")->isEnabled());
    // More than a hundred rows, which no rule added here provides; the country list is filled
    // independently of the rules.
    QVERIFY(Child<QTreeWidget>(&manager, "lvwCountry")->topLevelItemCount() > 100);
    pages->setCurrentIndex(2);
    // Back on a rule list, Add comes on again, so the state seen on page 8 was set by that page
    // and is not left over.
    QVERIFY(Child<QPushButton>(&manager, "btnAdd")->isEnabled());
    QVERIFY(Child<QPushButton>(&manager, "btnFind")->isEnabled());
    pages->setCurrentIndex(7);
    QVERIFY(!Child<QPushButton>(&manager, "btnFind")->isEnabled());
}

void TRuleManagersTest::systemRulesHiddenSuspiciousTestsStay()
{
    Cli(Home->Folder(), {"filters", "add", "--type", "1", "--condition", "1", "--value", "mine", "--action", "3"});
    Cli(Home->Folder(), {"filters", "add", "--type", "1", "--condition", "1", "--value", "theirs", "--action", "3"});
    Cli(Home->Folder(), {"filters", "add", "--type", "66", "--action", "1"});
    {
        TFiltersFile file;
        TFilterRecord& record = file.FilterRecord();
        // The immediately invoked lambda builds a probe with the kind, condition and text of the
        // second rule; FindSimilar returns the Position of the stored record that matches it.
        const std::int64_t position = file.FindSimilar([] {
            TGeneralFilterRecord f;
            f.FilterType = kSubjectFilter;
            f.ConditionType = kContains;
            f.Condition = "theirs";
            return f;
        }());
        file.ReadAt(record, position);
        // OR keeps whatever bits the record already had and adds only the system bit.
        record.Filter.Attributes |= kSystemFilterAttribute;
        file.WriteAt(record, position);
    }
    // The setting is written before the manager is built; the first comparison shows the manager
    // hides the system rule from the start.
    TSettings().SetShowSystemFilters(false);
    TfrmFilters manager;
    QCOMPARE(Column(manager.ListOf(kSubjectFilter), 0), QStringList{QString::fromUtf8("包含 'mine'")});
    QCOMPARE(ChosenCode(Child<QComboBox>(&manager, "cboSendersAddressEqualsRecipient")), kMarkSuspiciousAction);
    // The click turns the box on, which both brings the hidden rule back into the list and stores
    // the setting, as the next two checks show.
    Child<QCheckBox>(&manager, "chkShowSystemFilters")->click();
    QCOMPARE(manager.ListOf(kSubjectFilter)->topLevelItemCount(), 2);
    QVERIFY(TSettings().ShowSystemFilters());
}

void TRuleManagersTest::attributeBitsForbidEditAndDelete()
{
    Cli(Home->Folder(), {"filters", "add", "--type", "7", "--condition", "18", "--value", "100", "--action", "3"});
    const std::int64_t position = PositionOfFirst(kSizeFilter);
    // Two passes: NoEdit alone disables Properties but leaves Delete on, NoDelete alone does the
    // reverse. Attributes is assigned rather than OR-ed, so the second pass clears the first
    // pass's bit and each window sees exactly one bit.
    for (const auto& [bit, canEdit, canDelete] :
         {std::tuple{kNoEditAttribute, false, true}, std::tuple{kNoDeleteAttribute, true, false}}) {
        {
            TFiltersFile file;
            TFilterRecord& record = file.FilterRecord();
            file.ReadAt(record, position);
            record.Filter.Attributes = bit;
            file.WriteAt(record, position);
        }
        // A new manager in each pass reads the record as just rewritten.
        TfrmFilters manager;
        Child<QTabWidget>(&manager, "pgcFilters")->setCurrentWidget(manager.ListOf(kSizeFilter));
        QCOMPARE(Child<QPushButton>(&manager, "btnProperties")->isEnabled(), canEdit);
        QCOMPARE(Child<QPushButton>(&manager, "btnDelete")->isEnabled(), canDelete);
        if (!canEdit) {
            // A double-click opens nothing.
            TRuleList* list = manager.ListOf(kSizeFilter);
            // The signal is emitted directly, as a double-click would emit it; no active modal
            // widget afterwards shows the refused edit opened no dialog.
            Q_EMIT list->itemActivated(list->topLevelItem(0), 0);
            QVERIFY(!QApplication::activeModalWidget());
        }
    }
}

void TRuleManagersTest::hitCountsSortAsNumbersAndTheChoiceIsKept()
{
    for (const char* word : {"nine", "ten", "two"})
        Cli(Home->Folder(), {"filters", "add", "--type", "1", "--condition", "1", "--value", word, "--action", "3"});
    {
        TFiltersFile file;
        TFilterRecord record;
        // Counts are paired with records in file order: nine gets 9, ten 10, two 2. Sorting by
        // text would give "10", "2", "9"; the expected "2", "9", "10" shows the sort is numeric.
        int hits[] = {9, 10, 2};
        int i = 0;
        std::vector<std::int64_t> positions;
        // The positions are collected in one pass and the counts written in a second, so the
        // writes do not interleave with the iteration.
        for (file.First(); !file.AtEnd(); file.GoToNext()) {
            file.ReadNext(record);
            positions.push_back(record.Position);
        }
        for (std::int64_t p : positions)
            file.WriteHitCountAt(p, hits[i++]);
    }
    {
        TfrmFilters manager;
        TRuleList* list = manager.ListOf(kSubjectFilter);
        // The first click sorts the hit column ascending and the second reverses it.
        list->header()->sectionClicked(3);
        QCOMPARE(Column(list, 3), (QStringList{"2", "9", "10"}));
        list->header()->sectionClicked(3);
        QCOMPARE(Column(list, 3), (QStringList{"10", "9", "2"}));
    }
    // Read after the window is gone: the sorted column and its direction are stored in the
    // settings.
    QCOMPARE(TSettings().SubjectFilterViewColToSort(), 3);
    QCOMPARE(TSettings().SubjectFilterViewColSortDirection(3), 1);
    TfrmFilters reopened;
    // A new window shows the stored descending order without any click.
    QCOMPARE(Column(reopened.ListOf(kSubjectFilter), 3), (QStringList{"10", "9", "2"}));
}

void TRuleManagersTest::closingWithoutAChangeLeavesTheFilesAlone()
{
    Cli(Home->Folder(), {"filters", "add", "--type", "1", "--condition", "1", "--value", "kept", "--action", "3"});
    const std::string usr = HomePath(kDataFolder) + kUserFiltersFileName;
    // Both the write time and the bytes are taken, and both must be unchanged after the two
    // windows close.
    const auto before = std::filesystem::last_write_time(usr);
    const std::string usrBytes = ReadFileBytes(usr);
    {
        TfrmFilters manager;
        manager.show();
        // Sorting by a header is a view change only; it must not mark the manager as modified, or
        // the close would rewrite the file.
        manager.ListOf(kSubjectFilter)->header()->sectionClicked(0);
        manager.reject();
        QVERIFY(!manager.Modified());
    }
    {
        // The friends manager is opened and closed as well, and the same user filters file must
        // stay untouched by it too.
        TfrmFriends manager;
        manager.reject();
    }
    QCOMPARE(std::filesystem::last_write_time(usr), before);
    QCOMPARE(ReadFileBytes(usr), usrBytes);
}

void TRuleManagersTest::deleteAsksAndTheCloseRewrites()
{
    Cli(Home->Folder(), {"filters", "add", "--type", "1", "--condition", "1", "--value", "gone", "--action", "3"});
    Cli(Home->Folder(), {"filters", "add", "--type", "1", "--condition", "1", "--value", "stays", "--action", "3"});
    {
        TfrmFilters manager;
        manager.show();
        QTabWidget* pages = Child<QTabWidget>(&manager, "pgcFilters");
        pages->setCurrentWidget(manager.ListOf(kSubjectFilter));
        TRuleList* list = manager.ListOf(kSubjectFilter);
        // Row 0 is the rule to delete, as the next check confirms before anything is removed.
        list->SelectRow(list->topLevelItem(0));
        QCOMPARE(list->topLevelItem(0)->text(0), QString::fromUtf8("包含 'gone'"));
        QString asked;
        // Answering No leaves both rows in place; the question text is captured so its message
        // number can be checked.
        ClickAnswering(Child<QPushButton>(&manager, "btnDelete"), PressMessageBoxButton(QMessageBox::No, &asked));
        QCOMPARE(asked, MessageText(1224));
        QCOMPARE(list->topLevelItemCount(), 2);
        ClickAnswering(Child<QPushButton>(&manager, "btnDelete"), PressMessageBoxButton(QMessageBox::Yes));
        QCOMPARE(list->topLevelItemCount(), 1);
        // After the delete, the remaining row becomes selected, so a repeated Delete would act on
        // it.
        QVERIFY(list->topLevelItem(0)->isSelected());
        QVERIFY(manager.Modified());
        // Even a reject writes the change, because the manager is marked as modified.
        manager.reject();
    }
    // Rewritten in order: no deleted record left, Filters.usr has the one rule.
    TFiltersFile file;
    QCOMPARE(file.ReadDeletedCount(), 0u);
    QCOMPARE(file.ReadRecordCount(), 1u);
    // Importing the rewritten user file back adds nothing, so it holds no rule the filters file
    // lacks.
    QCOMPARE(TFiltersFile().Import(HomePath(kDataFolder) + kUserFiltersFileName, kAllKinds, false, false), 0);
}

void TRuleManagersTest::suspiciousTestAndCountriesChangeTheirFilesAtOnce()
{
    // The default recipients include the sender, yet the stored record gets only abuse and
    // postmaster: for this test the sender bit is dropped, matching the menu that has no sender
    // item.
    TSettings().SetDefaultComplainToActionExtInfo(kToSender | kToAbuse | kToPostmaster);
    TfrmFilters manager;
    manager.show();
    QComboBox* invalid = Child<QComboBox>(&manager, "cboSendersAddressIsInvalid");
    QPushButton* button = Child<QPushButton>(&manager, "btnSendersAddressIsInvalid");
    // The recipients button is off while the chosen action does not complain; choosing
    // complain-and-kill turns it on and gives it a label.
    QVERIFY(!button->isEnabled());
    SelectComboItemByNumber(invalid, kComplainAndKillAction);
    QVERIFY(button->isEnabled());
    QCOMPARE(button->text(), MessageText(1194));
    // The record is read while the manager is still open, so the choice was written at once and
    // not at close.
    const std::int64_t position = PositionOfFirst(kIllegalSenderTest);
    QVERIFY(position >= 0);
    {
        TFiltersFile file;
        TFilterRecord record;
        file.ReadAt(record, position);
        QCOMPARE(int(record.Filter.ActionType), int(kComplainAndKillAction));
        QCOMPARE(int(record.Filter.ActionExtInfo), int(kToAbuse | kToPostmaster));
    }
    // The recipients menu has no sender item for this test.
    bool senderShown = true;
    // The timer is armed before the click because click() returns only after the popup closes; the
    // lambda records whether the first menu action is visible and then closes the popup.
    QTimer::singleShot(100, &manager, [&] {
        QWidget* menu = QApplication::activePopupWidget();
        QVERIFY(menu);
        senderShown = menu->actions().at(0)->isVisible();
        menu->close();
    });
    button->click();
    QVERIFY(!senderShown);
    // The click on the button that closed the menu does not open it again at once.
    bool reopened = false;
    // Any popup that appears within 100 ms of the second click is noted and closed; the 300 ms
    // wait afterwards also catches a later one.
    QTimer::singleShot(100, &manager, [&] {
        if (QWidget* menu = QApplication::activePopupWidget()) {
            reopened = true;
            menu->close();
        }
    });
    button->click();
    QVERIFY(!reopened);
    QTest::qWait(300);
    QVERIFY(!reopened);
    // Another choice changes the same record.
    QComboBox* date = Child<QComboBox>(&manager, "cboDateIsInvalid");
    // Error-and-kill gives the button a different label than complain-and-kill; choosing ignore
    // then turns it off again.
    SelectComboItemByNumber(date, kErrorAndKillAction);
    QCOMPARE(Child<QPushButton>(&manager, "btnDateIsInvalid")->text(), MessageText(1195));
    SelectComboItemByNumber(date, kIgnoreAction);
    QVERIFY(!Child<QPushButton>(&manager, "btnDateIsInvalid")->isEnabled());
    QVERIFY(manager.Modified());

    Child<QTabWidget>(&manager, "pgcFilters")->setCurrentIndex(8);
    QTreeWidget* countries = Child<QTreeWidget>(&manager, "lvwCountry");
    QTreeWidgetItem* first = countries->topLevelItem(0);
    const std::string code = FromQString(first->text(0));
    // Checking a country writes its code to the countries file at once, read back here through a
    // fresh TCountriesFile.
    first->setCheckState(0, Qt::Checked);
    QVERIFY(TCountriesFile().BlockedCodes().find(code) != std::string::npos);
    // The country action is likewise stored as soon as the combo box changes.
    SelectComboItemByNumber(Child<QComboBox>(&manager, "cboCountryFilterActionType"), kKillAction);
    QCOMPARE(TCountriesFile().CountryAction(), int(kKillAction));
    manager.reject();
}

void TRuleManagersTest::findMatchesByCaseAndExactness()
{
    // A mixed-case, case-sensitive rule; the search below uses lower case.
    Cli(Home->Folder(), {"filters", "add", "--type", "1", "--condition", "1", "--value", "xxBIGWINxx",
                         "--case-sensitive", "--action", "3"});
    Cli(Home->Folder(), {"filters", "add", "--type", "1", "--condition", "1", "--value", "other", "--action", "3"});
    TfrmFilters manager;
    TRuleList* list = manager.ListOf(kSubjectFilter);
    TFiltersFile file;
    // The dialog works on this list and this file; both outlive it on the stack.
    TfrmFindFilter find(&manager, *list, file);
    Child<QLineEdit>(&find, "edtText")->setText("bigwin");
    // The lower-case word is found inside the mixed-case value: by default the search is neither
    // case-sensitive nor exact.
    find.FindNext();
    QCOMPARE(list->currentItem()->text(0), QString::fromUtf8("包含 'xxBIGWINxx'"));
    QVERIFY(!Child<QCheckBox>(&find, "chkFromTop")->isChecked());
    // After the last match: not found, and the next search starts at the top again.
    QString said;
    {
        TModalAnswerer answer(PressMessageBoxButton(QMessageBox::Ok, &said));
        // FindNext is called from a zero timer after the answerer exists, so the not-found box
        // runs inside Wait's event loop and gets answered.
        QTimer::singleShot(0, &find, [&] { find.FindNext(); });
        answer.Wait();
    }
    QCOMPARE(said, MessageText(1381, {"bigwin"}));
    // After not-found the From-top box is checked, so the next search starts from the first row.
    QVERIFY(Child<QCheckBox>(&find, "chkFromTop")->isChecked());
    // With Exact on, "bigwin" is only part of the value, so another not-found box is expected.
    Child<QCheckBox>(&find, "chkExact")->setChecked(true);
    {
        TModalAnswerer answer(PressMessageBoxButton(QMessageBox::Ok));
        QTimer::singleShot(0, &find, [&] { find.FindNext(); });
        answer.Wait();
    }
    Child<QLineEdit>(&find, "edtText")->setText("xxbigwinxx");
    // The whole value in another case is found, so Exact alone does not make the search
    // case-sensitive.
    find.FindNext();
    QCOMPARE(list->currentItem()->text(0), QString::fromUtf8("包含 'xxBIGWINxx'"));
}

void TRuleManagersTest::backupAndImportRules()
{
    Cli(Home->Folder(), {"filters", "add", "--type", "1", "--condition", "1", "--value", "saved", "--action", "3"});
    const std::string path = HomePath(kDataFolder) + kFiltersBackupFileName;
    {
        TfrmFilters manager;
        manager.show();
        QString said;
        // Backup writes to the data folder and reports the path.
        ClickAnswering(Child<QPushButton>(&manager, "btnBackup"), PressMessageBoxButton(QMessageBox::Ok, &said));
        QCOMPARE(said, MessageText(1373, {PathToQString(path)}));
        QVERIFY(std::filesystem::exists(path));
        manager.reject();
    }
    // The rule is removed through the CLI at its position, so the new manager starts with an empty
    // subject list and the import has something to restore.
    Cli(Home->Folder(), {"filters", "remove", std::to_string(PositionOfFirst(kSubjectFilter))});
    TfrmFilters manager;
    manager.show();
    QCOMPARE(manager.ListOf(kSubjectFilter)->topLevelItemCount(), 0);
    QString asked, said;
    std::unique_ptr<TModalAnswerer> report;
    // The import first asks a question. The action arms a second answerer before pressing Yes;
    // that answerer records the question box as already active, so it answers only the report box
    // that follows.
    ClickAnswering(Child<QPushButton>(&manager, "btnImport"), [&](QWidget* box) {
        asked = static_cast<QMessageBox*>(box)->text();
        // The question is followed by the report.
        report = std::make_unique<TModalAnswerer>(PressMessageBoxButton(QMessageBox::Ok, &said));
        static_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click();
    });
    // report is set only if the question appeared, so this also fails when the question never
    // showed.
    QVERIFY(report && report->Wait());
    QCOMPARE(said, MessageText(1375, {PathToQString(path)}));
    QCOMPARE(asked, MessageText(1374, {PathToQString(path)}));
    QCOMPARE(manager.ListOf(kSubjectFilter)->topLevelItemCount(), 1);
    QVERIFY(manager.Modified());
    manager.reject();
}

void TRuleManagersTest::friendsManagerBacksUpOnlyTheUsersFriends()
{
    Cli(Home->Folder(), {"friends", "add", "mine@friends.example"});
    Cli(Home->Folder(), {"friends", "add", "--domain", "delivered.example"});
    {
        TFiltersFile file;
        const std::int64_t position = PositionOfFirst(kFriendDomain);
        TFilterRecord& record = file.FilterRecord();
        file.ReadAt(record, position);
        // The domain friend becomes a system friend that cannot be deleted.
        record.Filter.Attributes |= kSystemFilterAttribute | kNoDeleteAttribute;
        file.WriteAt(record, position);
    }
    TfrmFriends manager;
    manager.show();
    TRuleList* list = manager.List();
    // The domain friend is listed before the address, each shown through its own message text.
    QCOMPARE(Column(list, 0), (QStringList{MessageText(1261, {"delivered.example"}),
                                           MessageText(1260, {"mine@friends.example"})}));
    // Delete is off at first and comes on once the user's own address row is selected.
    QVERIFY(!Child<QPushButton>(&manager, "btnDelete")->isEnabled());
    list->SelectRow(list->topLevelItem(1));
    QVERIFY(Child<QPushButton>(&manager, "btnDelete")->isEnabled());
    ClickAnswering(Child<QPushButton>(&manager, "btnBackup"), PressMessageBoxButton(QMessageBox::Ok));
    manager.reject();
    const TRunResult out = RunCli(Home->Folder(), {"friends", "list"});
    // The system friend is still in the filters after the manager closes.
    QVERIFY(out.Out.find("delivered.example") != std::string::npos);
    TFiltersFile file;
    // Importing the backup with friend kinds only adds nothing, because every friend in it is
    // already present.
    QCOMPARE(file.Import(HomePath(kDataFolder) + kFriendsBackupFileName, kFriendKinds, false, false), 0);
    Cli(Home->Folder(), {"friends", "remove", "mine@friends.example"});
    // After the address is removed, importing the backup adds exactly one record back; the domain
    // friend is still present, so it cannot add to the count.
    QCOMPARE(TFiltersFile().Import(HomePath(kDataFolder) + kFriendsBackupFileName, kAllKinds, false, false), 1);
}

void TRuleManagersTest::friendImportedAndRuleAddedActAtTheNextCheck()
{
    // A mailbox of four: from Colin Nevin, "Life Insurance - Why Pay More?", and two others.
    const int port = FreePort();
    // Two free ports plus the user and password for the server script; the first port is also the
    // account's port below.
    std::vector<std::string> args = {std::to_string(port), std::to_string(FreePort()), "ann", kPassword};
    for (const char* n : {"0035", "0009", "0037", "0011"})
        args.push_back(std::string(QUORVIX_TEST_DATA) + "/corpus/" + n + ".eml");
    // The script gets the ports, the credentials and the four message files, in that order.
    Server = std::make_unique<TTestServer>("pop3-dovecot.sh", args);
    QVERIFY2(Server->Started(), Server->Output().c_str());
    Cli(Home->Folder(), {"account", "add", "--name", "ann", "--host", "127.0.0.1", "--port", std::to_string(port),
                         "--user", "ann", "--password-stdin", "--read-mode", "3", "--email", "ann@example.com"},
        std::string(kPassword) + "\n");

    // The friend, from a CSV file through the wizard.
    const std::string csv = Home->Folder() + "people.csv";
    // A header row and two people with CRLF line ends; the wizard reports 2 friends added, so the
    // header row is not counted.
    WriteFileBytes(csv, "Name,E-mail Address,Notes\r\nColin,colin_nevin@yahoo.com,ilug\r\nAnn,ann@example.org,x\r\n");
    {
        TfrmImportFriendsWizard wizard;
        wizard.show();
        Child<QRadioButton>(&wizard, "optCsv")->setChecked(true);
        // With CSV chosen, Next opens a file dialog as a modal; the action selects the file and
        // accepts it, and the import then runs.
        ClickAnswering(Child<QPushButton>(&wizard, "btnNext"), [&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            dialog->selectFile(QString::fromStdString(csv));
            static_cast<QDialog*>(dialog)->accept();
        });
        QCOMPARE(Child<QLabel>(&wizard, "lblResult")->text(), QString::fromUtf8("已成功导入 2 个朋友邮件地址！"));
        QCOMPARE(wizard.Added(), 2);
        // After the import, Next turns into Close and Cancel is disabled, so the wizard can only
        // be closed.
        QCOMPARE(Child<QPushButton>(&wizard, "btnNext")->text(), QString::fromUtf8("关闭(&C)"));
        QVERIFY(!Child<QPushButton>(&wizard, "btnCancel")->isEnabled());
    }
    // The subject rule, added in the manager's dialog.
    {
        TfrmFilters manager;
        manager.show();
        Child<QTabWidget>(&manager, "pgcFilters")->setCurrentWidget(manager.ListOf(kSubjectFilter));
        // Add opens the rule dialog modally; the action fills in a contains condition and the kill
        // action, then presses OK.
        ClickAnswering(Child<QPushButton>(&manager, "btnAdd"), [](QWidget* dialog) {
            SelectComboItemByNumber(Child<QComboBox>(dialog, "cboConditionType"), kContains);
            Child<QPlainTextEdit>(dialog, "mmCondition")->setPlainText("Life Insurance");
            SelectComboItemByNumber(Child<QComboBox>(dialog, "cboActionType"), kKillAction);
            Child<QPushButton>(dialog, "btnOK")->click();
        });
        QCOMPARE(manager.ListOf(kSubjectFilter)->topLevelItemCount(), 1);
        QVERIFY(manager.Modified());
        manager.reject();
    }
    {
        TfrmMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Ctrl+K starts a check; the wait allows it up to 120000 ms, two minutes, to finish.
        QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
        QVERIFY(QTest::qWaitFor([&] { return !window.CheckRunning(); }, 120000));
    }
    // ACCOUNT POSITION FOLDER FLAGS READ UIDL FROM SUBJECT ...
    bool friendSeen = false, killed = false;
    for (const auto& row : OutputRows(RunCli(Home->Folder(), {"messages", "list"}).Out)) {
        // Column 6 is the sender: the friend's message stays in folder 0 with bit 1 of its flags
        // set.
        if (row[6].find("colin_nevin@yahoo.com") != std::string::npos) {
            friendSeen = true;
            QCOMPARE(row[2], std::string("0"));
            QVERIFY(std::stoi(row[3]) & 1);
        }
        // Column 7 is the subject: the message the new rule matches is found in folder 2.
        if (row[7].find("Life Insurance") != std::string::npos) {
            killed = true;
            QCOMPARE(row[2], std::string("2"));
        }
    }
    // Both flags are required, otherwise the comparisons inside the loop would never have run.
    QVERIFY(friendSeen);
    QVERIFY(killed);
}

// QTEST_MAIN builds the application and runs each private slot with init and cleanup around it.
QTEST_MAIN(TRuleManagersTest)
#include "rule_managers_test.moc"
