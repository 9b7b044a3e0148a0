// The preview: the preferred part or the details view, HTML raw or formatted, the next
// text part kept with the message over a restart, and nothing selected.
#include "app/settings.h"
#include "storage/accounts_file.h"
#include "storage/folder_moves.h"
#include "ui/common/qt_text.h"
#include "ui/main/account_tree.h"
#include "ui/main/main_window.h"
#include "ui/main/preview_pane.h"

#include "support/temp_home.h"

#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTreeView>
#include <QtTest>

#include <memory>

namespace {

// The caption must match exactly, including the & mnemonic marker. The helper gives nullptr when
// no action matches.
QAction* MenuAction(TPreviewPane& pane, const QString& caption)
{
    for (QAction* action : pane.Menu()->actions())
        if (action->text() == caption)
            return action;
    return nullptr;
}

} // namespace

class TPreviewPaneTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        Home = std::make_unique<TTempHome>();
        TAccountRecord account;
        account.AccountName = "Work";
        // The Id is read after AddAccount, which fills it in on the record passed to it.
        QVERIFY(TAccountsFile().AddAccount(account));
        AccountId = account.Id;
    }
    void cleanup() { Home.reset(); }

    void PreferredPartDetailsAndNextPartOverARestart()
    {
        {
            TInboxFile inbox(AccountId);
            TMessageRecord m;
            m.SetHeaderText("From: Ann <ann@example.com>\r\nTo: bob@example.com\r\nSubject: two parts\r\n"
                            "Content-Type: multipart/alternative");
            m.AddTextPart({0, 0, "Content-Type: text/plain", "plain words"});
            m.AddTextPart({0, 0, "Content-Type: text/html", "<p>html <b>words</b></p>"});
            // Parts are counted from 1 here: 1 selects the plain part, and moving to the next one
            // gives 2, the HTML part.
            m.PreferredTextPart = 1;
            AppendMessage(inbox, m);
            TMessageRecord headersOnly;
            headersOnly.SetHeaderText("From: cid@example.com\r\nSubject: headers only");
            headersOnly.DateSent = 1;
            AppendMessage(inbox, headersOnly);
        }
        // With formatted HTML on, the HTML part is shown with its tags stripped. The raw view must
        // be asked for below.
        TSettings().SetHTMLShowAsFormattedMessageText(true);
        {
            TfrmMain window;
            TPreviewPane& pane = *window.findChild<TPreviewPane*>("pnlMessagePreview");
            QPlainTextEdit& text = *pane.Editor();
            SelectInboxRow(window, "two parts");
            QCOMPARE(text.toPlainText(), QStringLiteral("plain words"));
            QCOMPARE(window.findChild<QLabel*>("lblFrom")->text(), QStringLiteral("Ann"));
            // The next part is the HTML one, shown without its tags; then back to the first.
            MenuAction(pane, QStringLiteral("显示下一种媒体类型(&N)"))->trigger();
            QVERIFY(!text.toPlainText().contains('<'));
            QVERIFY(text.toPlainText().contains(QStringLiteral("html")));
            QCOMPARE(pane.PreferredPart(), 2);
            // Raw HTML at the user's request, then the details view.
            Q_EMIT pane.ShowRequested(false, false);
            QVERIFY(text.toPlainText().contains(QStringLiteral("<b>words</b>")));
            // The first flag switches to the details view, whose text begins with message 1250 and
            // contains 1251 but not 1252.
            Q_EMIT pane.ShowRequested(true, false);
            QVERIFY(text.toPlainText().startsWith(MessageText(1250)));
            QVERIFY(text.toPlainText().contains(MessageText(1251)));
            QVERIFY(!text.toPlainText().contains(MessageText(1252)));
            SelectInboxRow(window, "headers only");
            // A message with headers and no text parts leaves the editor empty.
            QCOMPARE(text.toPlainText(), QString());
        }
        // A second window, built after the first is destroyed, stands for a restart. Part 2 is
        // still chosen, so the choice was stored with the message.
        TfrmMain window;
        TPreviewPane& pane = *window.findChild<TPreviewPane*>("pnlMessagePreview");
        SelectInboxRow(window, "two parts");
        QCOMPARE(pane.PreferredPart(), 2);
        QVERIFY(pane.Editor()->toPlainText().contains(QStringLiteral("html")));

        // With nothing selected, the editor shows message 1051 and DetailsState reports 2.
        window.findChild<QTreeView*>("lvwMessageView")->clearSelection();
        QCOMPARE(pane.Editor()->toPlainText(), MessageText(1051));
        QCOMPARE(pane.DetailsState(), 2);
    }

private:
    // Node index 13 is selected first. Then column 5 of each row is compared with the subject, and
    // the row is made current through its column 0. QFAIL marks the test failed and returns from
    // this helper only.
    void SelectInboxRow(TfrmMain& window, const char* subject)
    {
        auto* tree = window.findChild<TAccountTree*>("tvwAccountView");
        tree->SelectNodeIndex(13);
        auto* list = window.findChild<QTreeView*>("lvwMessageView");
        for (int row = 0; row < list->model()->rowCount(); ++row)
            if (list->model()->index(row, 5).data().toString() == QString::fromUtf8(subject)) {
                list->setCurrentIndex(list->model()->index(row, 0));
                return;
            }
        QFAIL(subject);
    }

    std::unique_ptr<TTempHome> Home;
    std::int32_t AccountId = 0;
};

QTEST_MAIN(TPreviewPaneTest)
#include "preview_pane_test.moc"
