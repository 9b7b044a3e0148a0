// Mail about a stored message: the complaint, forward and read-again dialogs on their
// own, the error message's recipients, and every command sending through a real check
// against Dovecot and aiosmtpd on loopback.
#include "app/settings.h"
#include "checking/check_accounts.h"
#include "filtering/complaints_file.h"
#include "storage/accounts_file.h"
#include "storage/folder_moves.h"
#include "storage/inbox_file.h"
#include "storage/message_record.h"
#include "ui/common/qt_text.h"
#include "ui/main/account_tree.h"
#include "ui/main/main_window.h"
#include "ui/main/message_actions.h"
#include "ui/main/message_list_model.h"
#include "ui/main/message_views.h"
#include "ui/messages/error_message_recipients.h"
#include "ui/messages/forward_message_dialog.h"
#include "ui/messages/message_server_actions.h"
#include "ui/messages/retrieve_message_dialog.h"
#include "ui/messages/send_complaint_dialog.h"

#include "integration/test_server.h"
#include "support/cli_output.h"
#include "support/modal_answerer.h"
#include "support/received_message.h"
#include "support/temp_home.h"
#include "support/widget_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

#include <filesystem>
#include <memory>

namespace {

// Both accounts pass this through --password-stdin and the POP3 server script gets it too, so the
// Work account's login matches the server's user bob.
const char kPassword[] = "secret";
// 0016.eml: From "tao" <tao@126.com>, Reply-To tao@126.com, this subject, GB2312 HTML.
const char kSubject[] = "电梯膨胀化学铆拴的报价";
// The all-accounts inbox node in the account tree. After the first check it lists the single
// message fetched for the Work account, so row 0 is always that message.
constexpr int kAllInbox = 1;

// Ticks every item whose text equals text exactly. If nothing matches, the list is left unchanged;
// if several items match, all of them are ticked.
void Check(QListWidget* list, const QString& text)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text)
            list->item(i)->setCheckState(Qt::Checked);
}

// Gathers one column of the top-level items, in list order, so a QStringList comparison checks
// both the order and the content. Child items are not visited.
QStringList Column(QTreeWidget* list, int column)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(column);
    return texts;
}

// What the SMTP server kept: the n-th message (1-based) and its envelope.
std::string Received(const TTestServer& server, int number, const char* extension = ".eml")
{
    // The stored name is the number padded with zeros to six digits, then the extension. For
    // example, number 5 with ".json" reads mail/000005.json, the envelope beside mail/000005.eml.
    std::string name = std::to_string(number);
    return ReadFileBytes(server.Folder() + "mail/" + std::string(6 - name.size(), '0') + name + extension);
}

int ReceivedCount(const TTestServer& server)
{
    int count = 0;
    // With the error_code overload, a missing mail folder gives an empty iteration instead of an
    // exception, so before the server has kept anything the count is 0.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(server.Folder() + "mail", ignored))
        count += entry.path().extension() == ".eml";
    return count;
}

} // namespace

class TMessagesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test starts in a fresh temporary home, so settings, accounts and inbox files from one
    // test never reach the next.
    void init() { Home = std::make_unique<TTempHome>(); }
    void cleanup()
    {
        // Tests that start no server leave Pop3 and Smtp null, and reset on a null unique_ptr does
        // nothing.
        Home.reset();
        Pop3.reset();
        Smtp.reset();
    }

    // Each row gives a header, a recipient bit mask and the expected recipients in order. The rows
    // bear out these bits: 1 gives the sender, 2 the Reply-To address and 4 abuse at the sender's
    // domain; 8 and 16 give postmaster and webmaster.
    void ErrorMessageRecipients_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<int>("bits");
        QTest::addColumn<QStringList>("recipients");
        const QString from = "From: \"Tao\" <tao@126.com>\r\nReply-To: r@reply.example.org\r\n";
        // Bit 2 is not set, so the Reply-To header is ignored. The From value comes back with its
        // display name, and abuse takes the domain 126.com from it.
        QTest::newRow("from and its abuse") << from << 1 + 4 << QStringList{"\"Tao\" <tao@126.com>", "abuse@126.com"};
        // A Sender header wins over From for bit 1, and it also supplies the domain for the
        // postmaster and webmaster addresses.
        QTest::newRow("sender first") << "Sender: s@list.example.net\r\n" + from << 1 + 8 + 16
                                      << QStringList{"s@list.example.net", "postmaster@list.example.net",
                                                     "webmaster@list.example.net"};
        QTest::newRow("reply address") << from << 2 << QStringList{"r@reply.example.org"};
        // An address without a domain still counts as a sender, but bit 4 has no domain to put
        // abuse at, so only one recipient comes back.
        QTest::newRow("no domain") << QString("From: nobody\r\n") << 1 + 4 << QStringList{"nobody"};
        QTest::newRow("nothing to form") << QString("Subject: x\r\n") << 1 + 2 + 4 << QStringList{};
    }
    void ErrorMessageRecipients()
    {
        QFETCH(QString, header);
        QFETCH(int, bits);
        QFETCH(QStringList, recipients);
        TMessageRecord message;
        message.SetHeaderText(header.toStdString());
        QStringList got;
        // The global qualifier is required because this slot has the same name and would otherwise
        // hide the free function.
        for (const std::string& r : ::ErrorMessageRecipients(message, static_cast<std::uint16_t>(bits)))
            got << QString::fromStdString(r);
        QCOMPARE(got, recipients);
    }

    // An error message that cannot go out says why instead of doing nothing.
    void ErrorMessageRefusal()
    {
        // A template that exists, holding a minimal header. It lets the last two cases get past
        // the template checks and reach the recipient check.
        const std::string existing = (*Home)("error.txt");
        WriteFileBytes(existing, "Subject: x\r\n");
        const struct {
            std::string templateFile;
            std::vector<std::string> recipients;
            QString says;
        } cases[] = {
            {"", {"a@example.com"}, QStringLiteral("没有选择报错邮件模板")},
            {(*Home)("none.txt"), {"a@example.com"}, QString::fromStdString((*Home)("none.txt")) + "%不存在"},
            {existing, {}, QStringLiteral("没有报错邮件的收件人")},
            {existing, {"a@example.com"}, QString()},
        };
        for (const auto& c : cases) {
            // Qualified for the same reason as above: the member slot's name would hide the free
            // function.
            const QString said = ::ErrorMessageRefusal(c.templateFile, c.recipients);
            if (c.says.isEmpty())
                QCOMPARE(said, QString());
            else
                for (const QString& part : c.says.split('%'))
                    QVERIFY2(said.contains(part), qPrintable(said));
        }
    }

    // The complaint dialog fills its pages from the message and keeps each recipient
    // and template once.
    void ComplaintDialogRows()
    {
        // Installs the standard template files, so the dialog's template combo has a default to
        // select.
        QVERIFY(InstallStandardComplaintsFiles());
        TInboxFile inbox(7);
        TMessageRecord stored;
        // The four domains the dialog offers are taken from the host and addresses in these
        // headers. The To and From lines also become the two address rows.
        stored.SetHeaderText("Received: from relay.spam.example.cn by mx.example.com; Mon, 9 Sep 2002 11:34:43 +0100\r\n"
                             "From: Seller <sales@offers.example.org>\r\nTo: me@example.com\r\n");
        AppendMessage(inbox, stored);
        TfrmSendComplaintMessage dialog(nullptr, inbox, stored.Position);
        auto* domains = Child<QListWidget>(&dialog, "lstDomain");
        auto* admins = Child<QListWidget>(&dialog, "clbAdmin");
        auto* addresses = Child<QTreeWidget>(&dialog, "lvwEmailAddress");
        auto* rows = Child<QTreeWidget>(&dialog, "lvwComplaints");
        auto* addDomain = Child<QPushButton>(&dialog, "btnAddDomain");
        auto* addAddress = Child<QPushButton>(&dialog, "btnAddEmailAddress");
        auto* send = Child<QPushButton>(&dialog, "btnSend");
        QCOMPARE(domains->count(), 4);
        QCOMPARE(domains->currentItem()->text(), QStringLiteral("example.com"));
        QCOMPARE(Column(addresses, 0), (QStringList{"From", "To"}));
        QCOMPARE(Child<QComboBox>(&dialog, "cboDomainMessageType")->currentData().toString(),
                 ToQString(TSettings().DefaultComplainToAdminMessageFilePathName()));
        // Before any domain, admin or address is chosen, neither add button works and there is
        // nothing to send.
        QVERIFY(!addDomain->isEnabled() && !addAddress->isEnabled() && !send->isEnabled());

        domains->setCurrentRow(2); // offers.example.org
        Check(admins, "abuse");
        Check(admins, "postmaster");
        QVERIFY(addDomain->isEnabled());
        addDomain->click();
        // The second click with the same domain, admins and template adds no row: there are still
        // two.
        addDomain->click();
        QCOMPARE(Column(rows, 0), (QStringList{"abuse@offers.example.org", "postmaster@offers.example.org"}));
        addresses->topLevelItem(0)->setCheckState(0, Qt::Checked);
        addAddress->click();
        // The same recipient and template in other letter case is no new row.
        addresses->topLevelItem(0)->setText(1, "SALES@Offers.example.org");
        // This click only changes letter case, so the count becomes 3 rather than 4.
        addAddress->click();
        QCOMPARE(rows->topLevelItemCount(), 3);
        // Remove stays off until a row is made current.
        QVERIFY(send->isEnabled() && !Child<QPushButton>(&dialog, "btnRemove")->isEnabled());
        rows->setCurrentItem(rows->topLevelItem(1));
        // Removes row 1 (postmaster). That leaves abuse first and the user row second, which is
        // why index 1 of the request is the user's message.
        Child<QPushButton>(&dialog, "btnRemove")->click();

        // The request carries account 7 from the inbox file. Since it only sends, it asks for no
        // mail check.
        const TCheckAccountParas request = dialog.Request();
        QCOMPARE(request.AccountId, 7);
        QVERIFY(!request.CheckMail);
        QCOMPARE(request.SendComplaintMessages().size(), std::size_t(2));
        const TSendComplaintMessagePara& user = request.SendComplaintMessages()[1];
        QCOMPARE(user.Recipients, std::string("sales@offers.example.org"));
        QCOMPARE(user.TemplateFile, TSettings().DefaultComplainToUserMessageFilePathName());
        QCOMPARE(user.MessagePosition, static_cast<std::int32_t>(stored.Position));
        QVERIFY(!user.IsErrorMessage);
    }

    // A line count must be a number of at least 0; the request reads the message again
    // by its UIDL.
    void RetrieveDialogLineCount()
    {
        TInboxFile inbox(3);
        TMessageRecord stored;
        stored.SetUidl("uidl-1");
        AppendMessage(inbox, stored);
        TfrmRetrieveMessage dialog(nullptr, inbox, stored.Position);
        QVERIFY(Child<QRadioButton>(&dialog, "optAll")->isChecked());
        // With optAll checked by default, the request's read mode is 3. Choosing a top-lines read
        // later gives mode 1.
        QCOMPARE(dialog.Request().RetrieveMessages()[0].ReadMode, std::uint8_t(3));
        auto* lines = Child<QComboBox>(&dialog, "cboTopMsgLines");
        QCOMPARE(lines->currentText(), QStringLiteral("250"));
        Child<QRadioButton>(&dialog, "optTop")->setChecked(true);
        dialog.show();
        // Three refused line counts: one below zero, one that is not a number, and an empty entry.
        for (const char* bad : {"-1", "zehn", ""}) {
            lines->setCurrentText(QString::fromUtf8(bad));
            QString warning;
            TModalAnswerer answer(PressMessageBoxButton(QMessageBox::Ok, &warning));
            // The accept is queued so that it runs inside the answerer's wait, while the answerer
            // presses OK on the warning. The dialog stays visible, which shows the accept was
            // refused.
            QTimer::singleShot(0, &dialog, [&dialog] { dialog.accept(); });
            QVERIFY(answer.Wait());
            QCOMPARE(warning, MessageText(1159));
            QVERIFY(dialog.isVisible());
        }
        lines->setCurrentText("25");
        // With a valid count of 25 the same accept closes the dialog as Accepted.
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const TCheckAccountParas request = dialog.Request();
        QVERIFY(request.CheckMail);
        const TRetrieveMessagePara& retrieve = request.RetrieveMessages()[0];
        QCOMPARE(retrieve.Uidl, std::string("uidl-1"));
        QCOMPARE(retrieve.ReadMode, std::uint8_t(1));
        QCOMPARE(retrieve.Lines, 25);
    }

    void SendingAndReadingAgainThroughChecks();

private:
    // Runs the check the step started and waits for its end; the new mails kept.
    int NewMailsAfterCheck(TfrmMain& window, int before)
    {
        // Waits up to 60 seconds for the running check to end. On a timeout it returns -1, a value
        // no step expects. Otherwise it returns the mails the server kept beyond before, the count
        // before the step.
        if (!QTest::qWaitFor([&] { return !window.CheckRunning(); }, 60000))
            return -1;
        return ReceivedCount(*Smtp) - before;
    }
    static void SelectOnlyRow(TfrmMain& window)
    {
        auto* list = window.findChild<QTreeView*>("lvwMessageView");
        list->clearSelection();
        // Selects the whole of row 0. It then makes that row current with NoUpdate, so the
        // selection just made is left as it is.
        list->selectionModel()->select(window.MessageModel().index(0, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        list->selectionModel()->setCurrentIndex(window.MessageModel().index(0, 0), QItemSelectionModel::NoUpdate);
    }
    TMessageRecord Stored(TfrmMain& window, int what)
    {
        const TMessageRow& row = window.MessageModel().Row(0);
        TMessageRecord stored;
        // Reads row 0's record from the inbox file of its own account, at the row's position,
        // loading the parts named in what.
        window.Views().Accounts().InboxFile(*window.Views().Accounts().Find(row.AccountId))
            .ReadSelectedAt(stored, what, row.Position);
        return stored;
    }

    std::unique_ptr<TTempHome> Home;
    std::unique_ptr<TTestServer> Pop3;
    std::unique_ptr<TTestServer> Smtp;
};

void TMessagesTest::SendingAndReadingAgainThroughChecks()
{
    // The POP3 script takes two ports, the user, the password and the corpus message it serves.
    // Only the first port is given to the Work account.
    const int pop3Port = FreePort();
    Pop3 = std::make_unique<TTestServer>(
        "pop3-dovecot.sh", std::vector<std::string>{std::to_string(pop3Port), std::to_string(FreePort()), "bob",
                                                    kPassword, std::string(QUORVIX_TEST_DATA) + "/corpus/0016.eml"});
    QVERIFY2(Pop3->Started(), Pop3->Output().c_str());
    const int smtpPort = FreePort();
    Smtp = std::make_unique<TTestServer>("smtp-aiosmtpd.sh", std::vector<std::string>{std::to_string(smtpPort)});
    QVERIFY2(Smtp->Started(), Smtp->Output().c_str());
    const std::string home = Home->Folder();
    Cli(home, {"init"});
    // Headers only at first, so that reading again has something to add.
    Cli(home, {"account", "add", "--name", "Work", "--host", "127.0.0.1", "--port", std::to_string(pop3Port), "--user",
               "bob", "--password-stdin", "--email", "me@example.com", "--real-name", "王小明", "--read-mode", "2",
               "--smtp-host", "127.0.0.1", "--smtp-port", std::to_string(smtpPort), "--no-smtp-auth"},
        std::string(kPassword) + "\n");
    // A second account of the user's, on a server that is not there: only a forward target.
    Cli(home, {"account", "add", "--name", "Home", "--host", "127.0.0.1", "--port", std::to_string(FreePort()),
               "--user", "bob2", "--password-stdin", "--email", "home@example.org", "--real-name", "Home, Bob"},
        std::string(kPassword) + "\n");
    // Keeps a new-mail popup from opening a modal box while the test waits for checks.
    TSettings().SetPopupMessageBoxWhenNewMailComes(false);

    TfrmMain window;
    // The first check fetches the one corpus message. The Work account was added with read mode 2,
    // which is why the next assertion finds no stored text.
    window.Scheduler().CheckAll();
    QVERIFY(QTest::qWaitFor([&] { return !window.CheckRunning(); }, 60000));
    window.findChild<TAccountTree*>("tvwAccountView")->SelectNodeIndex(kAllInbox);
    QCOMPARE(window.MessageModel().rowCount(), 1);
    SelectOnlyRow(window);
    TMessageServerActions& actions = window.ServerActions();
    // The enabled states are read while the message menu is up; it is hidden again before the
    // actions are triggered.
    window.MessageActions().Menu()->popup(QPoint());
    QVERIFY(actions.Complain->isEnabled() && actions.Retrieve->isEnabled());
    window.MessageActions().Menu()->hide();
    QVERIFY2(Stored(window, kReadAllParts).AllText().empty(), Stored(window, kReadAllParts).AllText().c_str());

    // Read again with 25 lines: the record is replaced by one with the text.
    const std::int64_t before = window.MessageModel().Row(0).Position;
    {
        // Runs when the read-again dialog opens: it picks the top-lines read with 25 lines and
        // presses OK.
        TModalAnswerer answer([](QWidget* dialog) {
            Child<QRadioButton>(dialog, "optTop")->setChecked(true);
            Child<QComboBox>(dialog, "cboTopMsgLines")->setCurrentText("25");
            Child<QPushButton>(dialog, "btnOK")->click();
        });
        actions.Retrieve->trigger();
        QVERIFY(answer.Answered());
    }
    // Reading a message again sends nothing, so the SMTP count stays at 0.
    QCOMPARE(NewMailsAfterCheck(window, 0), 0);
    QCOMPARE(window.MessageModel().rowCount(), 1);
    QVERIFY(window.MessageModel().Row(0).Position != before);
    // The message read again stays the selected one.
    QVERIFY(window.findChild<QTreeView*>("lvwMessageView")->selectionModel()->isRowSelected(0));
    const TMessageRecord reread = Stored(window, kReadAllParts | kReadHeaderText);
    QVERIFY(!reread.AllText().empty());
    const std::int32_t accountId = window.MessageModel().Row(0).AccountId;
    TInboxFile& inbox = window.Views().Accounts().InboxFile(*window.Views().Accounts().Find(accountId));
    TMessageRecord old;
    // The old position still holds a record with the same UIDL, now marked deleted. The inbox
    // total stays 1, so the account counts only the new record.
    inbox.ReadSelectedAt(old, 0, before);
    QCOMPARE(ToQString(reread.Uidl()), ToQString(old.Uidl()));
    QCOMPARE(old.Status, TManyRecordsDataFileRecord::kDeleted);
    QCOMPARE(window.Views().Accounts().Find(accountId)->Totals[kInboxFolder], 1);

    // Two complaint rows: two mails, and the message shows it was complained about.
    SelectOnlyRow(window);
    QVERIFY(!window.MessageModel().index(0, kComplainedColumn).data(Qt::DecorationRole).isValid());
    {
        // Picks the 126.com domain, ticks abuse and postmaster, adds them as rows and sends. Each
        // row becomes its own mail to one recipient.
        TModalAnswerer answer([](QWidget* dialog) {
            auto* domains = Child<QListWidget>(dialog, "lstDomain");
            domains->setCurrentItem(domains->findItems("126.com", Qt::MatchExactly).value(0));
            Check(Child<QListWidget>(dialog, "clbAdmin"), "abuse");
            Check(Child<QListWidget>(dialog, "clbAdmin"), "postmaster");
            Child<QPushButton>(dialog, "btnAddDomain")->click();
            Child<QPushButton>(dialog, "btnSend")->click();
        });
        actions.Complain->trigger();
        QVERIFY(answer.Answered());
    }
    QCOMPARE(NewMailsAfterCheck(window, 0), 2);
    QVERIFY(Received(*Smtp, 1, ".json").find(R"("rcpt_tos": ["abuse@126.com"])") != std::string::npos);
    QVERIFY(Received(*Smtp, 2, ".json").find(R"("rcpt_tos": ["postmaster@126.com"])") != std::string::npos);
    QVERIFY(window.MessageModel().Row(0).Flags & kComplaintSentFlag);
    QVERIFY(window.MessageModel().index(0, kComplainedColumn).data(Qt::DecorationRole).isValid());

    // Without its template nothing goes out, and the user is told why.
    {
        // The configured template is saved and restored afterwards, because later steps send error
        // messages with it.
        const std::string chosen = TSettings().DefaultSendErrorMessageFilePathName();
        TSettings().SetDefaultSendErrorMessageFilePathName(home + "Data/Complaints/gone.txt");
        SelectOnlyRow(window);
        QString said;
        TModalAnswerer warned(PressMessageBoxButton(QMessageBox::Ok, &said));
        actions.SendErrorMessage->trigger();
        QVERIFY(warned.Answered());
        QVERIFY2(said.contains(QStringLiteral("gone.txt 不存在")), qPrintable(said));
        // Because the refusal comes before any check is started, there is no check to wait for.
        QVERIFY(!window.CheckRunning());
        TSettings().SetDefaultSendErrorMessageFilePathName(chosen);
    }

    // An error message to recipients 1 (the sender) and 4 (abuse at its domain).
    TSettings().SetDefaultSendErrorMessageToActionExtInfo(1 + 4);
    SelectOnlyRow(window);
    actions.SendErrorMessage->trigger();
    // The two complaints already kept make before 2. The error message goes out as two mails, kept
    // as numbers 3 and 4.
    QCOMPARE(NewMailsAfterCheck(window, 2), 2);
    QVERIFY(Received(*Smtp, 3, ".json").find(R"("rcpt_tos": ["tao@126.com"])") != std::string::npos);
    QVERIFY(Received(*Smtp, 4, ".json").find(R"("rcpt_tos": ["abuse@126.com"])") != std::string::npos);
    QVERIFY(window.MessageModel().Row(0).Flags & kErrorMessageSentFlag);

    // A forward to both accounts keeps the Chinese subject.
    SelectOnlyRow(window);
    {
        // Both accounts are offered as targets, and OK stays off until one is ticked. Ticking both
        // gives one mail with two envelope recipients.
        TModalAnswerer answer([](QWidget* dialog) {
            auto* to = Child<QListWidget>(dialog, "clbTo");
            QCOMPARE(to->count(), 2);
            QVERIFY(!Child<QPushButton>(dialog, "btnOK")->isEnabled());
            for (int i = 0; i < to->count(); ++i)
                to->item(i)->setCheckState(Qt::Checked);
            Child<QPushButton>(dialog, "btnOK")->click();
        });
        actions.Forward->trigger();
        QVERIFY(answer.Answered());
    }
    QCOMPARE(NewMailsAfterCheck(window, 4), 1);
    const TReceivedMessage forwarded = ParseReceived(Received(*Smtp, 5));
    QCOMPARE(QString::fromStdString(forwarded.Subject), QString::fromUtf8(kSubject));
    // The second account's real name contains a comma, and it must still appear in the To header.
    QVERIFY2(forwarded.To.find("Home, Bob") != std::string::npos, forwarded.To.c_str());
    QVERIFY(Received(*Smtp, 5, ".json").find(R"("rcpt_tos": ["me@example.com", "home@example.org"])") !=
            std::string::npos);

    // Report spam asks first: No sends nothing, Yes sends the message to the address.
    TSettings().SetReportSpamAddress("report@spam.example.net");
    SelectOnlyRow(window);
    QString question;
    {
        // Answering No sends nothing: no check is running afterwards. The question text is kept to
        // compare with message 1364, which carries the report address.
        TModalAnswerer no(PressMessageBoxButton(QMessageBox::No, &question));
        actions.ReportSpam->trigger();
        QVERIFY(no.Answered());
    }
    QCOMPARE(question, MessageText(1364, {"report@spam.example.net"}));
    QVERIFY(!window.CheckRunning());
    {
        TModalAnswerer yes(PressMessageBoxButton(QMessageBox::Yes));
        actions.ReportSpam->trigger();
        QVERIFY(yes.Answered());
    }
    QCOMPARE(NewMailsAfterCheck(window, 5), 1);
    QVERIFY(Received(*Smtp, 6, ".json").find(R"("rcpt_tos": ["report@spam.example.net"])") != std::string::npos);
    // The report's subject ends with the original subject, so any text placed before it is
    // allowed.
    QVERIFY(QString::fromStdString(ParseReceived(Received(*Smtp, 6)).Subject).endsWith(QString::fromUtf8(kSubject)));
}

QTEST_MAIN(TMessagesTest)
#include "messages_test.moc"
