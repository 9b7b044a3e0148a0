// The small pieces every window shares: byte limits, the busy cursor, list and combo
// helpers, the recipients menu, help, pictures, the login dialog and the modal answerer.
#include "app/app_info.h"
#include "app/shipped_resource.h"
#include "platform/codec.h"
#include "storage/accounts_file.h"
#include "storage/program_password.h"
#include "support/temp_home.h"
#include "ui/common/busy_cursor.h"
#include "ui/common/byte_limit_validator.h"
#include "ui/common/help.h"
#include "ui/common/pictures.h"
#include "ui/common/qt_text.h"
#include "ui/common/recipients_menu.h"
#include "ui/common/title_width_filter.h"
#include "ui/common/window_helpers.h"
#include "ui/main/login_dialog.h"
#include "ui/support/modal_answerer.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>
#include <set>
#include <stdexcept>

namespace {

const QChar kZhong(0x4E2D); // a Chinese character: 2 code-page bytes
// QString holds this as two UTF-16 units, so a count of units would see 2 where the code page
// needs 4 bytes.
const QString kOutsideBmp = QString::fromUtf8("\xF0\xA0\x80\x80"); // U+20000: 4 bytes
// initTestCase sets this as the program password; its upper-case A lets the login tests try the
// same text in another case.
const QString kPassword = QString::fromUtf8("密码Ab1");

QString Chinese(int count)
{
    return QString(count, kZhong);
}

// Types as an input method commits text, one character at a time.
void Type(QWidget* widget, const QString& text)
{
    // Each QChar is committed on its own, so a character outside the BMP would go in as two
    // halves; every caller passes only BMP text.
    for (QChar c : text) {
        QInputMethodEvent event;
        event.setCommitString(QString(c));
        QApplication::sendEvent(widget, &event);
    }
}

QStringList Pages(const QString& html)
{
    QStringList pages;
    // Captures each href or src value up to the first quote or '#', so anchors are dropped and a
    // link made only of an anchor yields nothing.
    QRegularExpression link(QStringLiteral("(?:href|src)=\"([^\"#]+)"));
    for (auto match = link.globalMatch(html); match.hasNext();)
        pages << match.next().captured(1);
    return pages;
}

} // namespace

// Records the addresses the program asks the desktop to open.
class TUrlRecorder : public QObject {
    Q_OBJECT
public:
    // Filled by Open in call order; the help tests clear it before each call and expect exactly
    // one entry.
    QList<QUrl> Urls;

public Q_SLOTS:
    // initTestCase registers this slot by its name, "Open", as the handler for file URLs, so it
    // must stay a slot taking a QUrl.
    void Open(const QUrl& url) { Urls << url; }
};

// The temporary home and the program password are set once in initTestCase and serve every test of
// the case.
class TCommonTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void validatorCountsCodePageBytes_data();
    void validatorCountsCodePageBytes();
    void lineEditRefusesWhatGoesPastTheLimit();
    void memoCutsWhatGoesPastTheLimit_data();
    void memoCutsWhatGoesPastTheLimit();

    void busyCursorNestsAndRestores();

    void sortColumnToggles();
    void selectListItemLeavesOnlyThatItem();
    void comboItemsAreSelectedByNumberOrText_data();
    void comboItemsAreSelectedByNumberOrText();
    void pageOfControlIsShown();
    void singleColumnFillsOrFitsTheList();
    void anyItemChecked();
    void scrollToBottomAndTop();
    void textIsSetSilently();
    void deleteQuestionsDefaultToNo();
    void messageBoxesFitTheirTitle();
    void fitBytesKeepsWholeCharacters_data();
    void fitBytesKeepsWholeCharacters();

    void recipientsMenuItems();
    void recipientsMenuTogglesBits_data();
    void recipientsMenuTogglesBits();

    void helpTopicOpensPageAtAnchor_data();
    void helpTopicOpensPageAtAnchor();
    void helpFilesAreWrittenAndRefreshed();
    void helpPagesAreLinked();
    void everyHelpTopicOfTheCodeHasItsPlace();

    void everyPictureLoads();
    void treeAndFlagPicturesByIndex();

    void loginDialogForm();
    void loginWrongPasswordStaysOpen_data();
    void loginWrongPasswordStaysOpen();
    void loginRightPasswordAccepts();
    void loginCancelRejects_data();
    void loginCancelRejects();

    void answererClosesAModalItCannotAnswer();

private:
    std::unique_ptr<TTempHome> Home;
    TUrlRecorder Recorder;
};

void TCommonTest::initTestCase()
{
    // One home serves all tests, so help files written by one test are what later ones read.
    Home = std::make_unique<TTempHome>();
    { TAccountsFile accounts; }
    // Every login test compares against this password.
    QVERIFY(TProgramPassword().Set(FromQString(kPassword)));
    // File URLs the program opens go to the recorder instead of the desktop until cleanupTestCase
    // removes the handler.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &Recorder, "Open");
    // Our own drawings, whatever the desktop's theme.
    QIcon::setThemeName(QString());
}

void TCommonTest::cleanupTestCase()
{
    // Removed so that no later QDesktopServices call reaches the recorder.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    Home.reset();
}

void TCommonTest::validatorCountsCodePageBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    // Worked at a limit of 63: 31 Chinese (62) plus one letter is 63; 32 Chinese are 64 bytes in
    // only 32 UTF-16 units, so a unit count would pass them; 29 Chinese (58), the 4-byte character
    // and a letter make 63, while 30 Chinese and the 4-byte character make 64.
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("63 ASCII") << QString(63, QLatin1Char('a')) << true;
    QTest::newRow("64 ASCII") << QString(64, QLatin1Char('a')) << false;
    QTest::newRow("31 Chinese and 1 ASCII: 63 bytes") << Chinese(31) + QLatin1Char('a') << true;
    QTest::newRow("32 Chinese: 64 bytes in 32 units") << Chinese(32) << false;
    QTest::newRow("31 Chinese and 2 ASCII: 64 bytes") << Chinese(31) + QStringLiteral("ab") << false;
    QTest::newRow("outside the BMP, 63 bytes") << Chinese(29) + kOutsideBmp + QLatin1Char('a') << true;
    QTest::newRow("outside the BMP, 64 bytes") << Chinese(30) + kOutsideBmp << false;
}

void TCommonTest::validatorCountsCodePageBytes()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    // The cursor sits at the end, as after typing. Text over the limit must come back Invalid,
    // never Intermediate, so an edit refuses it outright.
    TByteLimitValidator validator(63);
    int pos = static_cast<int>(text.size());
    QCOMPARE(validator.validate(text, pos), accepted ? QValidator::Acceptable : QValidator::Invalid);
}

void TCommonTest::lineEditRefusesWhatGoesPastTheLimit()
{
    QLineEdit edit;
    LimitBytes(&edit, 63);
    // A line edit refuses an over-long insert whole: the 80-byte paste leaves it empty rather than
    // cut to 63.
    edit.insert(Chinese(40)); // a paste of 80 bytes
    QCOMPARE(edit.text(), QString());
    edit.insert(Chinese(31));
    QCOMPARE(edit.text(), Chinese(31));
    // 62 bytes plus "ab" would make 64, so both letters are refused; a single letter makes exactly
    // 63.
    edit.insert(QStringLiteral("ab"));
    QCOMPARE(edit.text(), Chinese(31));
    edit.insert(QStringLiteral("a"));
    QCOMPARE(edit.text(), Chinese(31) + QLatin1Char('a'));
    // At 63 bytes, input-method commits are refused as well, the Chinese character and the letter
    // alike.
    Type(&edit, QString(kZhong) + QLatin1Char('b'));
    QCOMPARE(edit.text(), Chinese(31) + QLatin1Char('a'));
}

void TCommonTest::memoCutsWhatGoesPastTheLimit_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    // Unlike the line edit, the memo keeps what fits. Of 40 pasted characters it keeps 31 (62
    // bytes; a 32nd would make 64). Of "ab" after 31 characters it keeps the a (63), and at the
    // start the x goes in ahead. Two 4-byte characters after 60 bytes would make 64, so neither is
    // kept, nor half of one. Of four line breaks after 60 bytes it keeps three, one byte each.
    QTest::newRow("paste into an empty memo") << QString() << 0 << Chinese(40) << Chinese(31);
    QTest::newRow("typed at the end") << Chinese(31) << 31 << QStringLiteral("ab") << Chinese(31) + QLatin1Char('a');
    QTest::newRow("typed at the start") << Chinese(31) << 0 << QStringLiteral("xy") << QLatin1Char('x') + Chinese(31);
    QTest::newRow("a character outside the BMP is never split")
        << Chinese(30) << 30 << kOutsideBmp + kOutsideBmp << Chinese(30);
    QTest::newRow("line breaks count") << Chinese(30) << 30 << QStringLiteral("\n\n\n\n") << Chinese(30) + QStringLiteral("\n\n\n");
}

void TCommonTest::memoCutsWhatGoesPastTheLimit()
{
    QFETCH(QString, before);
    QFETCH(int, cursor);
    QFETCH(QString, typed);
    QFETCH(QString, after);
    QPlainTextEdit memo;
    LimitBytes(&memo, 63);
    // The starting text is loaded first and the cursor placed before inserting, so the cut applies
    // to the inserted text at that position.
    memo.setPlainText(before);
    QTextCursor position = memo.textCursor();
    position.setPosition(cursor);
    memo.setTextCursor(position);
    memo.insertPlainText(typed);
    QCOMPARE(memo.toPlainText(), after);
}

void TCommonTest::busyCursorNestsAndRestores()
{
    // No override may exist beforehand, or the last check would not prove the cursor was restored.
    QVERIFY(!QApplication::overrideCursor());
    // The exception leaves both scopes by unwinding, and afterwards no override is left, so each
    // TBusyCursor removes exactly the override it pushed, even when work fails.
    try {
        TBusyCursor outer;
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            TBusyCursor inner;
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        // Ending the inner cursor leaves the outer one's override in place.
        QVERIFY(QApplication::overrideCursor());
        throw std::runtime_error("work failed");
    } catch (const std::runtime_error&) {
    }
    QVERIFY(!QApplication::overrideCursor());
}

void TCommonTest::sortColumnToggles()
{
    QTreeWidget list;
    list.setColumnCount(2);
    for (const char* row : {"b 1", "a 3", "c 2"}) {
        QStringList texts = QString::fromLatin1(row).split(QLatin1Char(' '));
        list.addTopLevelItem(new QTreeWidgetItem(texts));
    }
    // Joins the texts of one column from top to bottom, giving the current order as a string such
    // as "cba".
    auto firstColumn = [&](int column) {
        QString s;
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            s += list.topLevelItem(i)->text(column);
        return s;
    };
    int current = 0;
    // Starts empty; ToggleSortColumn has to size it before the test indexes it by column.
    std::vector<bool> descending;
    struct TClick {
        int Column;
        int Current;
        bool Descending;
        const char* Order; // of the clicked column
    };
    // Trace: column 0 is already current, so its direction flips to descending (cba); column 1 is
    // new and starts ascending (123); clicking it again flips it (321); returning to column 0
    // keeps the descending it had, and only a further click flips it back.
    const TClick clicks[] = {
        {0, 0, true, "cba"},  // the current column flips
        {1, 1, false, "123"}, // another column: its own direction
        {1, 1, true, "321"},
        {0, 0, true, "cba"},  // back to the first: its direction was kept
        {0, 0, false, "abc"},
    };
    for (const TClick& click : clicks) {
        ToggleSortColumn(&list, click.Column, current, descending);
        QCOMPARE(current, click.Current);
        QCOMPARE(bool(descending[click.Column]), click.Descending);
        QCOMPARE(list.header()->sortIndicatorSection(), click.Column);
        QCOMPARE(firstColumn(click.Column), QString::fromLatin1(click.Order));
    }
}

void TCommonTest::selectListItemLeavesOnlyThatItem()
{
    QTreeWidget list;
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    list.setSortingEnabled(false);
    for (const char* text : {"c", "a", "b"})
        list.addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromLatin1(text)}));
    list.topLevelItem(0)->setSelected(true);
    list.topLevelItem(1)->setSelected(true);
    list.sortByColumn(0, Qt::AscendingOrder);
    list.topLevelItem(2)->setText(0, QStringLiteral("0")); // now out of order
    QTreeWidgetItem* item = list.topLevelItem(2);
    // Before the call, "c" and "a" are selected, and "c", renamed "0", sits out of place at the
    // bottom. Sorting is off, so only SelectListItem's own re-sort can move it to the top, as the
    // last check shows.
    SelectListItem(&list, list.indexFromItem(item), true);
    // Every earlier selection is cleared, leaving the chosen item as the only selected one and the
    // current one.
    QCOMPARE(list.selectedItems(), QList<QTreeWidgetItem*>{item});
    QCOMPARE(list.currentItem(), item);
    QCOMPARE(list.topLevelItem(0), item);
}

void TCommonTest::comboItemsAreSelectedByNumberOrText_data()
{
    QTest::addColumn<bool>("byNumber");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selected");
    // The items carry 10, 20, 30 and 30, so number 30 matches indexes 2 and 3 and the first is
    // picked. Text ignores case, so "abuse" picks "Abuse" at index 1 before the exact "abuse" at
    // 3. Anything unknown leaves index 0 current.
    QTest::newRow("number") << true << 20 << QString() << 1;
    QTest::newRow("first of equal numbers") << true << 30 << QString() << 2;
    QTest::newRow("unknown number: no change") << true << 99 << QString() << 0;
    QTest::newRow("text without regard to case") << false << 0 << QStringLiteral("abuse") << 1;
    QTest::newRow("Chinese text") << false << 0 << QString::fromUtf8("垃圾邮件") << 2;
    QTest::newRow("unknown text: no change") << false << 0 << QStringLiteral("none") << 0;
}

void TCommonTest::comboItemsAreSelectedByNumberOrText()
{
    QFETCH(bool, byNumber);
    QFETCH(int, number);
    QFETCH(QString, text);
    QFETCH(int, selected);
    QComboBox combo;
    combo.addItem(QString::fromUtf8("发件人"), 10);
    combo.addItem(QStringLiteral("Abuse"), 20);
    combo.addItem(QString::fromUtf8("垃圾邮件"), 30);
    combo.addItem(QStringLiteral("abuse"), 30);
    if (byNumber)
        SelectComboItemByNumber(&combo, number);
    else
        SelectComboItemByText(&combo, text);
    QCOMPARE(combo.currentIndex(), selected);
}

void TCommonTest::pageOfControlIsShown()
{
    QTabWidget outer;
    outer.addTab(new QWidget, QStringLiteral("one"));
    auto* inner = new QTabWidget;
    outer.addTab(inner, QStringLiteral("two"));
    inner->addTab(new QWidget, QStringLiteral("a"));
    auto* page = new QWidget;
    auto* group = new QGroupBox(page);
    auto* edit = new QLineEdit(group);
    inner->addTab(page, QStringLiteral("b"));
    QCOMPARE(outer.currentIndex(), 0);
    QCOMPARE(inner->currentIndex(), 0);
    // The edit sits in a group box on page b of the inner tabs, which is itself page two of the
    // outer; each enclosing tab widget switches to the page holding it, not only the nearest.
    ShowPageOfControl(edit);
    QCOMPARE(outer.currentIndex(), 1);
    QCOMPARE(inner->currentIndex(), 1);
}

void TCommonTest::singleColumnFillsOrFitsTheList()
{
    QTreeWidget list;
    list.setHeaderHidden(true);
    list.resize(200, 120);
    // Shown so that the viewport has its real width.
    list.show();
    list.addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("a@b.cn")}));
    // With one short entry, the column is stretched to the viewport's full width.
    FitSingleColumn(&list);
    QCOMPARE(list.columnWidth(0), list.viewport()->width());
    list.addTopLevelItem(new QTreeWidgetItem(QStringList{QString(80, QLatin1Char('w'))}));
    // With an entry wider than the view, the column grows past the viewport instead of being held
    // to it.
    FitSingleColumn(&list);
    QVERIFY(list.columnWidth(0) > list.viewport()->width());
}

void TCommonTest::anyItemChecked()
{
    QListWidget list;
    for (int i = 0; i < 3; ++i) {
        auto* item = new QListWidgetItem(QString::number(i), &list);
        item->setCheckState(Qt::Unchecked);
    }
    QVERIFY(!AnyItemChecked(list.model()));
    list.item(2)->setCheckState(Qt::Checked);
    QVERIFY(AnyItemChecked(list.model()));
    QListWidget empty;
    // An empty model counts as nothing checked.
    QVERIFY(!AnyItemChecked(empty.model()));
}

void TCommonTest::scrollToBottomAndTop()
{
    QPlainTextEdit memo;
    memo.resize(200, 100);
    memo.show();
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QString::number(i);
    // 200 lines cannot fit 100 pixels, so the bar has a range; QTRY waits because the scroll may
    // land after a later layout pass.
    memo.setPlainText(lines.join(QLatin1Char('\n')));
    QScrollBar* bar = memo.verticalScrollBar();
    ScrollToBottom(&memo);
    QTRY_VERIFY(bar->value() > 0 && bar->value() == bar->maximum());
    ScrollToTop(&memo);
    QTRY_COMPARE(bar->value(), bar->minimum());
}

void TCommonTest::textIsSetSilently()
{
    // Neither widget may emit textChanged, while the text is still set.
    QLineEdit edit;
    QSignalSpy editSpy(&edit, &QLineEdit::textChanged);
    SetTextSilently(&edit, QString::fromUtf8("规则"));
    QCOMPARE(edit.text(), QString::fromUtf8("规则"));
    QCOMPARE(editSpy.count(), 0);

    QPlainTextEdit memo;
    QSignalSpy memoSpy(&memo, &QPlainTextEdit::textChanged);
    SetTextSilently(&memo, QString::fromUtf8("正文"));
    QCOMPARE(memo.toPlainText(), QString::fromUtf8("正文"));
    QCOMPARE(memoSpy.count(), 0);
}

void TCommonTest::recipientsMenuItems()
{
    TRecipientsMenu menu;
    QStringList texts;
    for (QAction* action : menu.actions()) {
        QVERIFY(action->isCheckable());
        texts << action->text();
    }
    QCOMPARE(texts, (QStringList{QString::fromUtf8("发件人(&S)"), QString::fromUtf8("回复地址(&R)"),
                                 QString::fromUtf8("'&abuse' 地址"), QString::fromUtf8("'&postmaster' 地址"),
                                 QString::fromUtf8("'&webmaster' 地址")}));
    QSignalSpy spy(&menu, &TRecipientsMenu::BitsChanged);
    // Bits follow menu order, item i being 1 << i, so 1 | 4 | 16 = 21 checks items 0, 2 and 4.
    // Setting bits in code emits no BitsChanged.
    menu.SetBits(1 | 4 | 16);
    QCOMPARE(menu.Bits(), 21);
    QCOMPARE(spy.count(), 0);
    const QList<bool> checked{true, false, true, false, true};
    for (int i = 0; i < checked.size(); ++i)
        QCOMPARE(menu.actions()[i]->isChecked(), checked[i]);
    menu.SetBits(0);
    QCOMPARE(menu.Bits(), 0);
}

void TCommonTest::recipientsMenuTogglesBits_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("after");
    // Triggering item i toggles bit 1 << i and leaves the others: 4 with item 3 gives 4 | 8 = 12,
    // and 31 with item 0 gives 30.
    QTest::newRow("sender on") << 0 << 0 << 1;
    QTest::newRow("reply-to on") << 1 << 1 << 3;
    QTest::newRow("abuse on") << 0 << 2 << 4;
    QTest::newRow("postmaster on") << 4 << 3 << 12;
    QTest::newRow("webmaster on") << 0 << 4 << 16;
    QTest::newRow("sender off") << 31 << 0 << 30;
    QTest::newRow("webmaster off") << 16 << 4 << 0;
}

void TCommonTest::recipientsMenuTogglesBits()
{
    QFETCH(int, before);
    QFETCH(int, item);
    QFETCH(int, after);
    TRecipientsMenu menu;
    menu.SetBits(before);
    QSignalSpy spy(&menu, &TRecipientsMenu::BitsChanged);
    menu.actions()[item]->trigger();
    QCOMPARE(menu.Bits(), after);
    // A user toggle emits exactly one BitsChanged, carrying the new bits.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toInt(), after);
}

// Enter at a question that deletes for good answers No.
void TCommonTest::deleteQuestionsDefaultToNo()
{
    bool defaultNo = false;
    TModalAnswerer answer([&](QWidget* modal) {
        // The modal is taken to be a message box without a check.
        auto* box = static_cast<QMessageBox*>(modal);
        defaultNo = box->defaultButton() == box->button(QMessageBox::No);
        QCOMPARE(box->windowTitle(), QStringLiteral("询问"));
        // Return presses the default button, and AskDeleteForGood returns false, so the default
        // has to be No.
        QTest::keyClick(box, Qt::Key_Return);
    });
    QVERIFY(!AskDeleteForGood(nullptr, QStringLiteral("删除邮件规则后不能恢复。确定要删除吗？")));
    QVERIFY(answer.Answered());
    QVERIFY(defaultNo);
}

// A box with a short text is still as wide as its title bar needs (it read "Qu…ix").
void TCommonTest::messageBoxesFitTheirTitle()
{
    TTitleWidthFilter filter;
    // The filter is installed application-wide before the boxes exist and removed at the end, so
    // later tests see unfiltered boxes.
    qApp->installEventFilter(&filter);
    // Two Chinese texts and a single letter, each far narrower than the title bar.
    for (const char* text : {"完毕！", "更新邮件规则完毕！", "x"}) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Quorvix"), QString::fromUtf8(text), QMessageBox::Ok);
        box.show();
        QVERIFY2(box.width() >= TitleBarWidth(&box), text);
    }
    qApp->removeEventFilter(&filter);
}

void TCommonTest::fitBytesKeepsWholeCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("crlf");
    QTest::addColumn<QString>("fitted");
    const QString zhong(QChar(0x4E2D));
    // No character is ever split. Three Chinese characters are 6 bytes, so at a limit of 5 two fit
    // (4). "ab\ncd" is 5 bytes with the break counted as one byte and 6 as CR LF, so at 5 the d
    // goes. At 3 with CR LF, "ab\n" would be 4, so the break is dropped whole.
    QTest::newRow("fits") << "abc" << 3 << false << "abc";
    QTest::newRow("Chinese, odd limit") << zhong.repeated(3) << 5 << false << zhong.repeated(2);
    QTest::newRow("line break as one byte") << "ab\ncd" << 5 << false << "ab\ncd";
    QTest::newRow("line break as CR LF") << "ab\ncd" << 5 << true << "ab\nc";
    QTest::newRow("break cut whole") << "ab\ncd" << 3 << true << "ab";
}

void TCommonTest::fitBytesKeepsWholeCharacters()
{
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(bool, crlf);
    QFETCH(QString, fitted);
    QCOMPARE(FitBytes(text, limit, crlf), fitted);
    // The cut text, counted the same way, fits within the limit.
    QVERIFY(CodePageLength(FitBytes(text, limit, crlf), crlf) <= limit);
}

void TCommonTest::helpTopicOpensPageAtAnchor_data()
{
    QTest::addColumn<int>("topic");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("anchor");
    // A negative topic stands for the contents call; a topic with no place, such as 4242, falls
    // back to index.html with no anchor.
    QTest::newRow("contents") << -1 << "index.html" << "";
    QTest::newRow("27 FAQ") << 27 << "faq.html" << "";
    QTest::newRow("1000 getting started") << 1000 << "getting-started.html" << "";
    QTest::newRow("1001 change password") << 1001 << "passwords.html" << "change-password";
    QTest::newRow("1002 account properties") << 1002 << "accounts.html" << "account-properties";
    QTest::newRow("1003 account manager") << 1003 << "accounts.html" << "account-manager";
    QTest::newRow("1004 add-rule wizard") << 1004 << "rules.html" << "add-rule-wizard";
    QTest::newRow("1007 filters manager") << 1007 << "filters.html" << "";
    QTest::newRow("1008 sender rule") << 1008 << "rules.html" << "sender-rule";
    QTest::newRow("1009 subject rule") << 1009 << "rules.html" << "subject-rule";
    QTest::newRow("1010 message text rule") << 1010 << "rules.html" << "message-text-rule";
    QTest::newRow("1011 header rule") << 1011 << "rules.html" << "header-rule";
    QTest::newRow("1012 friends manager") << 1012 << "friends.html" << "";
    QTest::newRow("1013 friend") << 1013 << "friends.html" << "friend";
    QTest::newRow("1014 default account properties") << 1014 << "accounts.html" << "default-properties";
    QTest::newRow("1015 options") << 1015 << "options.html" << "";
    QTest::newRow("1016 complaint template") << 1016 << "rules.html" << "complaint-template";
    QTest::newRow("1017 mail program manager") << 1017 << "programs.html" << "mail-program-manager";
    QTest::newRow("1018 mail program") << 1018 << "programs.html" << "mail-program";
    QTest::newRow("1019 web page manager") << 1019 << "programs.html" << "web-page-manager";
    QTest::newRow("1020 web page") << 1020 << "programs.html" << "web-page";
    QTest::newRow("1021 rule updates") << 1021 << "updates.html" << "rules";
    QTest::newRow("1022 send complaint") << 1022 << "messages.html" << "send-complaint";
    QTest::newRow("1023 forward") << 1023 << "messages.html" << "forward";
    QTest::newRow("1024 read again") << 1024 << "messages.html" << "retrieve";
    QTest::newRow("1026 find rule") << 1026 << "filters.html" << "find";
    QTest::newRow("unknown topic: contents") << 4242 << "index.html" << "";
}

void TCommonTest::helpTopicOpensPageAtAnchor()
{
    QFETCH(int, topic);
    QFETCH(QString, page);
    QFETCH(QString, anchor);
    Recorder.Urls.clear();
    // -1 chooses ShowHelpContents instead of a topic.
    if (topic < 0)
        ShowHelpContents();
    else
        ShowHelpTopic(topic);
    // Each call opens exactly one URL: a local file under the home's Help folder, carrying the
    // expected anchor.
    QCOMPARE(Recorder.Urls.size(), 1);
    QUrl url = Recorder.Urls.first();
    QVERIFY(url.isLocalFile());
    QCOMPARE(url.toLocalFile(), QString::fromStdString(Home->Folder()) + QStringLiteral("Help/") + page);
    QCOMPARE(url.fragment(), anchor);
    QFile file(url.toLocalFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString html = QString::fromUtf8(file.readAll());
    // Pages are UTF-8, and any anchor the URL names must exist as an id in the page.
    QVERIFY(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    if (!anchor.isEmpty())
        QVERIFY2(html.contains(QStringLiteral("id=\"%1\"").arg(anchor)), qPrintable(anchor));
}

void TCommonTest::helpFilesAreWrittenAndRefreshed()
{
    QString folder = QString::fromStdString(Home->Folder()) + QStringLiteral("Help/");
    // The first call writes the help folder; then one page is overwritten and the style sheet
    // deleted.
    ShowHelpContents();
    WriteFileBytes((folder + QStringLiteral("faq.html")).toStdString(), "changed");
    QFile::remove(folder + QStringLiteral("style.css"));
    // A second call must restore both, so every shipped help file is written out again, not only
    // the missing ones.
    ShowHelpContents();
    std::vector<std::string> names = ShippedResourceNames("help/");
    // More than ten names guards against a loop that would pass with no resources found.
    QVERIFY(names.size() > 10);
    for (const std::string& name : names) {
        // substr(5) drops the "help/" prefix of the resource name, giving the file name within
        // Help/.
        std::string written = ReadFileBytes(folder.toStdString() + name.substr(5));
        QVERIFY2(written == ShippedResource(name), name.c_str());
    }
}

void TCommonTest::helpPagesAreLinked()
{
    // Reads a page straight from the shipped resources, not from the copy written to the home.
    auto shipped = [](const QString& page) {
        std::string_view bytes = ShippedResource("help/" + page.toStdString());
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    };
    // The contents page's links, with fragments already stripped by Pages.
    QStringList contents = Pages(shipped(QStringLiteral("index.html")));
    for (const std::string& name : ShippedResourceNames("help/")) {
        QString page = QString::fromStdString(name.substr(5));
        if (!page.endsWith(QStringLiteral(".html")))
            continue;
        // Every page but index.html must be linked from the contents, and every link or source in
        // every page must name a shipped help resource.
        if (page != QStringLiteral("index.html"))
            QVERIFY2(contents.contains(page), qPrintable(page + " is not in the contents"));
        for (const QString& target : Pages(shipped(page)))
            QVERIFY2(ShippedResourceExists("help/" + target.toStdString()), qPrintable(page + " -> " + target));
    }
}

// Every help topic the windows open leads to its own place in the guide: a topic the
// guide's table lacks would quietly open the contents. The topics are read from the
// sources: the number a help call names, a help topic constant, the topic a rule dialog
// hands its base. The options dialog, the add-rule wizard and the message dialogs are
// checked even before their help buttons exist.
void TCommonTest::everyHelpTopicOfTheCodeHasItsPlace()
{
    std::set<int> topics = {1004, 1015, 1022, 1023, 1024};
    int calls = 0;
    // A line counts as a help use if it has a ShowHelpTopic call, a kHelpTopic definition, or a
    // rule dialog handing its base a topic; the function's own definition is skipped.
    const QRegularExpression use(QStringLiteral(R"(ShowHelpTopic\(|kHelpTopic = |TfrmRuleDialog\(parent,)"));
    // A ShowHelpTopic call must name a literal number, kHelpTopic or HelpTopic, so that its topic
    // can be read from the line.
    const QRegularExpression named(QStringLiteral(R"(ShowHelpTopic\((\d+|kHelpTopic|HelpTopic)\))"));
    // Every whole number of two to four digits on a use line is taken as a topic, so any such
    // number there must also lead to a page.
    const QRegularExpression number(QStringLiteral(R"(\b\d{2,4}\b)"));
    QDirIterator files(QStringLiteral(QUORVIX_SOURCE_DIR "/ui"), {QStringLiteral("*.cpp")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            if (!use.match(line).hasMatch() || line.contains(QStringLiteral("void ShowHelpTopic")))
                continue;
            ++calls;
            if (line.contains(QStringLiteral("ShowHelpTopic(")))
                QVERIFY2(named.match(line).hasMatch(), qPrintable(files.fileName() + ": " + line.trimmed()));
            for (auto found = number.globalMatch(line); found.hasNext();)
                topics.insert(found.next().captured().toInt());
        }
    }
    // At least 20 uses and 20 topics are required, so a wrong source folder or a pattern that
    // stopped matching fails here instead of passing on nothing.
    QVERIFY2(calls >= 20 && topics.size() >= 20, qPrintable(QString::number(calls)));
    for (int topic : topics) {
        Recorder.Urls.clear();
        ShowHelpTopic(topic);
        QCOMPARE(Recorder.Urls.size(), 1);
        const QUrl url = Recorder.Urls.first();
        // Opening index.html would mean the topic has no place in the guide's table.
        QVERIFY2(url.fileName() != QStringLiteral("index.html"), qPrintable(QString::number(topic)));
        QFile page(url.toLocalFile());
        QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(url.toString()));
        const QString html = QString::fromUtf8(page.readAll());
        if (url.hasFragment())
            QVERIFY2(html.contains(QStringLiteral("id=\"%1\"").arg(url.fragment())), qPrintable(url.toString()));
    }
}

void TCommonTest::everyPictureLoads()
{
    const char* const names[] = {
        "check-all", "check-mail", "stop", "kill", "add-rule", "add-friend", "apply-rules", "rules", "friends",
        "update-rules", "mail-program", "options", "help", "account", "account-unread", "inbox", "inbox-unread",
        "folder-empty", "folder-full", "view", "flag-friend", "flag-error-sent", "flag-complained",
        "flag-suspicious", "flag-spam", "logo"};
    for (const char* name : names) {
        QIcon icon = Picture(QLatin1String(name));
        QVERIFY2(!icon.isNull(), name);
        for (int size : {16, 24}) {
            // Both 16- and 24-pixel sizes must exist, and the centre or a point one third across
            // must be non-transparent, so a blank drawing fails.
            QVERIFY2(icon.availableSizes().contains(QSize(size, size)), name);
            QImage image = icon.pixmap(size).toImage();
            QVERIFY2(image.pixelColor(size / 2, size / 2).alpha() > 0 || image.pixelColor(size / 3, size / 2).alpha() > 0, name);
        }
    }
    // An unknown name gives a null icon.
    QVERIFY(Picture(QStringLiteral("no-such-picture")).isNull());
}

void TCommonTest::treeAndFlagPicturesByIndex()
{
    QList<QImage> flags;
    // The five flag pictures must be told apart at 16 pixels, each compared with all those before
    // it.
    for (int i = 0; i < 5; ++i) {
        QVERIFY(!FlagPicture(i).isNull());
        QImage image = FlagPicture(i).pixmap(16).toImage();
        for (const QImage& other : flags)
            QVERIFY2(image != other, "flag pictures must differ at 16 px");
        flags << image;
    }
    // Tree pictures exist for indexes 0 to 6 and flag pictures for 0 to 4; one past either end, or
    // -1, gives a null icon.
    for (int i = 0; i < 7; ++i)
        QVERIFY(!TreePicture(i).isNull());
    QVERIFY(TreePicture(7).isNull());
    QVERIFY(TreePicture(-1).isNull());
    QVERIFY(FlagPicture(5).isNull());
    // Flag index 4 is the flag-spam picture, and tree index 2 the inbox picture.
    QCOMPARE(FlagPicture(4).pixmap(16).toImage(), Picture(QStringLiteral("flag-spam")).pixmap(16).toImage());
    QCOMPARE(TreePicture(2).pixmap(16).toImage(), Picture(QStringLiteral("inbox")).pixmap(16).toImage());
}

void TCommonTest::loginDialogForm()
{
    TfrmLogin dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("frmLogin"));
    QCOMPARE(dialog.windowTitle(), AppTitle());
    QVERIFY(!AppTitle().isEmpty());
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("edtPassword"));
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("btnOK"));
    auto* cancel = dialog.findChild<QPushButton*>(QStringLiteral("btnCancel"));
    QVERIFY(edit && ok && cancel);
    QCOMPARE(edit->echoMode(), QLineEdit::Password);
    QCOMPARE(ok->text(), QString::fromUtf8("确定"));
    QCOMPARE(cancel->text(), QString::fromUtf8("取消"));
    // OK is the default, so Return in the edit accepts, which loginRightPasswordAccepts relies on.
    QVERIFY(ok->isDefault());
    // Every control has an accessible name.
    for (QWidget* control : std::initializer_list<QWidget*>{edit, ok, cancel})
        QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
    // Tab order runs from the edit to OK to Cancel.
    QCOMPARE(edit->nextInFocusChain(), static_cast<QWidget*>(ok));
    QCOMPARE(ok->nextInFocusChain(), static_cast<QWidget*>(cancel));
    // 31 code-page bytes, as the accounts file holds them.
    edit->insert(Chinese(16));
    // 16 Chinese characters are 32 bytes, one over the limit, so the insert is refused whole; 15
    // and a letter are exactly 31.
    QCOMPARE(edit->text(), QString());
    edit->insert(Chinese(15) + QLatin1Char('a'));
    QCOMPARE(edit->text(), Chinese(15) + QLatin1Char('a'));
}

void TCommonTest::loginWrongPasswordStaysOpen_data()
{
    QTest::addColumn<QString>("entered");
    // Each row differs from the password in another way: case, one character short, or nothing at
    // all; every one is refused.
    QTest::newRow("other case") << QString::fromUtf8("密码ab1");
    QTest::newRow("prefix") << QString::fromUtf8("密码Ab");
    QTest::newRow("empty") << QString();
}

void TCommonTest::loginWrongPasswordStaysOpen()
{
    QFETCH(QString, entered);
    TfrmLogin dialog;
    dialog.show();
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("edtPassword"));
    edit->setText(entered);
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    TModalAnswerer answer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        title = box->windowTitle();
        icon = box->icon();
        // PressMessageBoxButton returns a callable that is applied to the modal here, pressing OK
        // and storing the box's text.
        PressMessageBoxButton(QMessageBox::Ok, &text)(modal);
    });
    dialog.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    QVERIFY(answer.Wait());
    QCOMPARE(text, MessageText(1000));
    QCOMPARE(title, AppTitle());
    QCOMPARE(icon, QMessageBox::Warning);
    // After the warning, the dialog stays open with the wrong entry selected, so typing again
    // replaces it.
    QVERIFY(dialog.isVisible());
    QCOMPARE(edit->selectedText(), entered);
}

void TCommonTest::loginRightPasswordAccepts()
{
    TfrmLogin dialog;
    // exec() runs the dialog's own loop. Inside it, the answerer types the password through
    // input-method events and presses Return, which reaches the default OK.
    TModalAnswerer answer([](QWidget* modal) {
        auto* edit = modal->findChild<QLineEdit*>(QStringLiteral("edtPassword"));
        QVERIFY(edit);
        Type(edit, kPassword);
        QTest::keyClick(edit, Qt::Key_Return);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(answer.Answered());
}

void TCommonTest::loginCancelRejects_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("取消") << false;
    QTest::newRow("Esc") << true;
}

void TCommonTest::loginCancelRejects()
{
    QFETCH(bool, escape);
    TfrmLogin dialog;
    // Cancel and Escape both reject, even with the right password typed.
    TModalAnswerer answer([escape](QWidget* modal) {
        auto* edit = modal->findChild<QLineEdit*>(QStringLiteral("edtPassword"));
        edit->setText(kPassword); // even the right password is not taken
        if (escape)
            QTest::keyClick(edit, Qt::Key_Escape);
        else
            modal->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY(answer.Answered());
}

void TCommonTest::answererClosesAModalItCannotAnswer()
{
    QMessageBox box(QMessageBox::Information, AppTitle(), QStringLiteral("?"), QMessageBox::Ok);
    {
        TModalAnswerer answer([](QWidget*) {}, 200);
        box.exec(); // would never return without the answerer's bound
        // The callback did nothing, so Answered stays false, and the box is closed all the same.
        QVERIFY(!answer.Answered());
        QVERIFY(!box.isVisible());
        QEXPECT_FAIL("", "the answerer reports the widget it had to close", Continue);
    }
}

QTEST_MAIN(TCommonTest)
#include "common_test.moc"
