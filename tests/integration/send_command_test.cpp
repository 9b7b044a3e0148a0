// Outgoing mail through the check thread, driven by quorvix-cli against real servers on
// loopback: automatic complaints of a kill rule (Dovecot and aiosmtpd), and the complain,
// forward and report-spam commands, by SMTP with and without AUTH LOGIN and by direct
// delivery (dnsmasq and a DNS server that never answers).
#include "checking/abort_signal.h"
#include "checking/pop3_client.h"
#include "test_server.h"

#include "support/cli_output.h"
#include "support/received_message.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

// Both the POP3 server and, when AUTH is on, the SMTP server are started with this user and
// password, so an account whose SMTP login reuses the incoming credentials is accepted by both;
// the password holds spaces.
const char kUser[] = "alice";
const char kPassword[] = "pa ss w0rd";
// Every progress line of the CLI that this file checks starts with this account name and a tab;
// Status builds such lines.
const char kAccount[] = "Work";
// 0016.eml: one text/html part in GB2312, this subject, From and Reply-To tao@126.com.
const char kForwardSubject[] = "电梯膨胀化学铆拴的报价";

// Path of a message file under corpus/ in the test data folder, handed to the POP3 server as one
// of the messages it offers.
std::string CorpusMessage(const std::string& name)
{
    return std::string(QUORVIX_TEST_DATA) + "/corpus/" + name;
}

// aiosmtpd on host:port, requiring AUTH with the POP3 user and password when auth is set.
std::unique_ptr<TTestServer> SmtpServer(int port, bool auth, const std::string& host = "127.0.0.1")
{
    // The script gets the port alone, or the port, user and password when AUTH is required: one or
    // three arguments.
    std::vector<std::string> args = {std::to_string(port)};
    if (auth) {
        args.push_back(kUser);
        args.push_back(kPassword);
    }
    // SMTP_HOST is set only around the constructor and cleared right after, so processes started
    // later in the same test do not inherit this server's address.
    setenv("SMTP_HOST", host.c_str(), 1);
    auto server = std::make_unique<TTestServer>("smtp-aiosmtpd.sh", args);
    unsetenv("SMTP_HOST");
    return server;
}

// The n-th message the SMTP server kept (1-based), and its envelope.
std::string Received(const TTestServer& server, int number, const char* extension = ".eml")
{
    // Files are named with six zero-padded digits: number 2 with extension .json reads
    // mail/000002.json, the envelope of the second message, while the default .eml gives its
    // content.
    std::string name = std::to_string(number);
    return ReadFileBytes(server.Folder() + "mail/" + std::string(6 - name.size(), '0') + name + extension);
}

int ReceivedCount(const TTestServer& server)
{
    // Only .eml files are counted, so each received message counts once although an envelope .json
    // sits next to it; a mail folder that does not exist yet means nothing arrived and gives 0.
    int count = 0;
    if (std::filesystem::is_directory(server.Folder() + "mail"))
        for (const auto& entry : std::filesystem::directory_iterator(server.Folder() + "mail"))
            count += entry.path().extension() == ".eml";
    return count;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class SendCommand : public ::testing::Test {
protected:
    // Every test starts from a home initialized by the CLI; a failing init stops the test before
    // any server is started.
    void SetUp() override { ASSERT_EQ(Run({"init"}).ExitCode, 0); }

    // All CLI calls share the fixture's temporary home, so accounts, filters, settings and stored
    // messages carry over from one call to the next within a test.
    TRunResult Run(const std::vector<std::string>& args, const std::string& input = "") const
    {
        return RunCli(Home.Folder(), args, input);
    }

    void StartDovecot(const std::vector<std::string>& messages)
    {
        // The POP3 port is kept for AddAccount and ServerMessageCount; the second free port is
        // only passed to the script. The arguments after user and password are the message files
        // the server offers.
        Pop3Port = FreePort();
        std::vector<std::string> args = {std::to_string(Pop3Port), std::to_string(FreePort()), kUser, kPassword};
        args.insert(args.end(), messages.begin(), messages.end());
        Pop3 = std::make_unique<TTestServer>("pop3-dovecot.sh", args);
        ASSERT_TRUE(Pop3->Started()) << Pop3->Output();
    }

    // The scripted server with one message, failing as the rules say.
    void StartScripted(const std::string& message, const std::string& rules)
    {
        // The configuration is written into the temporary home and its path passed to the script;
        // rules is inserted as raw JSON, for example an array whose single entry makes DELE 1
        // fail.
        WriteFileBytes(Home("pop3.json"), std::string("{\"user\": \"") + kUser + "\", \"password\": \"" + kPassword +
                                              "\", \"messages\": [\"" + message + "\"], \"rules\": " + rules + "}");
        Pop3Port = FreePort();
        Pop3 = std::make_unique<TTestServer>("pop3-scripted.sh",
                                             std::vector<std::string>{std::to_string(Pop3Port), Home("pop3.json")});
        ASSERT_TRUE(Pop3->Started()) << Pop3->Output();
    }

    void StartSmtp(bool auth)
    {
        // SmtpPort must be set before AddAccount, which writes it into the account; tests without
        // an SMTP server set it to a free port directly.
        SmtpPort = FreePort();
        Smtp = SmtpServer(SmtpPort, auth);
        ASSERT_TRUE(Smtp->Started()) << Smtp->Output();
    }

    // The account on the POP3 server, sending through 127.0.0.1:SmtpPort; input: the
    // password lines the flags ask for.
    void AddAccount(const std::vector<std::string>& extra, const std::string& input = "",
                    const std::string& timeout = "20")
    {
        // With --password-stdin the first input line is the POP3 password; extra flags are
        // appended after it, and a further password they ask for, such as --smtp-password-stdin,
        // reads the next line of input.
        std::vector<std::string> args = {"account",       "add",         "--name",        kAccount,
                                         "--host",        "127.0.0.1",   "--port",        std::to_string(Pop3Port),
                                         "--user",        kUser,         "--email",       "me@example.com",
                                         "--real-name",   "Me",          "--timeout",     timeout,
                                         "--smtp-host",   "127.0.0.1",   "--smtp-port",   std::to_string(SmtpPort),
                                         "--password-stdin"};
        args.insert(args.end(), extra.begin(), extra.end());
        TRunResult added = Run(args, std::string(kPassword) + "\n" + input);
        ASSERT_EQ(added.ExitCode, 0) << added.Err;
    }

    // Checks the account and returns the UIDL of the one stored message.
    std::string CheckOneMessage()
    {
        // EXPECT and ADD_FAILURE instead of ASSERT here, because gtest's ASSERT macros only
        // compile in functions returning void; on failure the caller goes on with an empty UIDL.
        TRunResult check = Run({"check"});
        EXPECT_EQ(check.ExitCode, 0) << check.Out << check.Err;
        auto messages = Messages();
        // Column 5 of the listing is the UIDL, so a row needs at least six columns; any number of
        // stored messages other than one is a failure.
        if (messages.size() != 1 || messages[0].size() < 6) {
            ADD_FAILURE() << "stored: " << messages.size();
            return std::string();
        }
        return messages[0][5];
    }

    std::vector<std::vector<std::string>> Messages() const
    {
        return OutputRows(Run({"messages", "list", "--account", kAccount}).Out);
    }

    int ServerMessageCount() const
    {
        // A POP3 client of its own, with 20 second timeouts, sees what the server still holds
        // after a check, apart from the CLI.
        TAbortSignal abort;
        TPop3Client client(abort);
        client.Connection().SetConnectTimeout(20000);
        client.Connection().SetReadTimeout(20000);
        int count = -1;
        std::int64_t size = 0;
        // A failed connect, login or STAT yields -1, so a broken server is never mistaken for an
        // empty mailbox; Quit is sent in every case.
        if (!client.Connect("127.0.0.1", Pop3Port, false) || !client.Login(kUser, kPassword, false) ||
            !client.Stat(count, size))
            count = -1;
        client.Quit();
        return count;
    }

    std::string Status(const std::string& text) const { return std::string(kAccount) + "\t" + text; }
    // Kills 0027.eml after complaints to its sender (it has no Sender header, so its
    // From) and to abuse@ of that address's domain.
    void AddComplainRule()
    {
        // The rule compares From with jbshvnthwigaf, the domain of 0027.eml's sender; the numeric
        // type, condition, action and recipients values are passed as the CLI takes them.
        TRunResult rule = Run({"filters", "add", "--type", "4", "--field", "From", "--condition", "1", "--value",
                               "jbshvnthwigaf", "--action", "4", "--recipients", "5"});
        ASSERT_EQ(rule.ExitCode, 0) << rule.Err;
    }

    // That many stored messages are killed, each flagged spam and complaint sent.
    void CheckKilledWithComplaint(int count) const
    {
        // Column 2 equal to 2 marks a killed row and column 3 holds its flags: 12 is 4 | 8, where
        // 4 alone is what killed messages carry when no complaint went out and 0x08 is the
        // complaint-sent bit used in ComplainAndReportSpamAboutAStoredMessage.
        int killed = 0;
        for (const auto& m : Messages()) {
            ASSERT_GE(m.size(), 4u);
            if (m[2] == "2") {
                ++killed;
                EXPECT_EQ(m[3], "12");
            }
        }
        EXPECT_EQ(killed, count);
    }

    // 0016.eml on Dovecot, an SMTP server without AUTH, the account, and a check that
    // stores the message: its UIDL.
    std::string StoreForwardMessage(const std::vector<std::string>& accountFlags)
    {
        // Order matters: both servers and their ports must exist before AddAccount, and the
        // account before the check that stores the message.
        StartDovecot({CorpusMessage("0016.eml")});
        StartSmtp(false);
        AddAccount(accountFlags);
        return CheckOneMessage();
    }

    // Each server is owned by the fixture and lives until the fixture is destroyed; a port stays 0
    // until its Start method or the test sets it.
    TTempHome Home;
    std::unique_ptr<TTestServer> Pop3;
    int Pop3Port = 0;
    std::unique_ptr<TTestServer> Smtp;
    int SmtpPort = 0;
};

} // namespace

TEST_F(SendCommand, KillRuleComplainsToTheFromAddressAndItsAbuseAddress)
{
    // Three messages on the server; only 0027.eml matches the rule added below.
    StartDovecot({Pop3TestMessage("0001.eml"), Pop3TestMessage("0002.eml"), Pop3TestMessage("0027.eml")});
    StartSmtp(false);
    AddAccount({"--read-mode", "3"});
    AddComplainRule();

    TRunResult check = Run({"check"});
    EXPECT_EQ(check.ExitCode, 0) << check.Out << check.Err;
    EXPECT_TRUE(HasOutputLine(check.Out, Status("正连接发送邮件服务器 127.0.0.1 ..."))) << check.Out;
    EXPECT_TRUE(HasOutputLine(check.Out, Status("正发送投诉邮件到 info@jbshvnthwigaf.ru ..."))) << check.Out;
    EXPECT_TRUE(HasOutputLine(check.Out, Status("正发送投诉邮件到 abuse@jbshvnthwigaf.ru ..."))) << check.Out;
    // The summary counts the two messages that were not killed as new, the killed one separately,
    // and one complaint per recipient: 2 in all.
    EXPECT_TRUE(HasOutputLine(
        check.Out, Status("检查完毕。共检查到 2 封新邮件。共杀除了 1 封邮件。共发送了 2 封投诉邮件。")))
        << check.Out;

    // Complaints arrive in the order they were sent, so envelope 1 is the one to the From address
    // and envelope 2 the one to abuse@ of the same domain.
    ASSERT_EQ(ReceivedCount(*Smtp), 2);
    EXPECT_TRUE(Contains(Received(*Smtp, 1, ".json"), R"("rcpt_tos": ["info@jbshvnthwigaf.ru"])"))
        << Received(*Smtp, 1, ".json");
    EXPECT_TRUE(Contains(Received(*Smtp, 2, ".json"), R"("rcpt_tos": ["abuse@jbshvnthwigaf.ru"])"))
        << Received(*Smtp, 2, ".json");
    // The shipped user and administrator templates: two different messages.
    EXPECT_NE(ParseReceived(Received(*Smtp, 1)).Subject, ParseReceived(Received(*Smtp, 2)).Subject);

    CheckKilledWithComplaint(1);
    // Three messages minus the killed one leaves 2, so the kill also deleted the message on the
    // server.
    EXPECT_EQ(ServerMessageCount(), 2);
}

// The main pass cannot delete the message; the re-kill pass deletes it and complains then.
TEST_F(SendCommand, KillRuleComplainsWhenTheRekillPassDeletes)
{
    // Only the first DELE 1 is refused, so the DELE 1 of the re-kill pass succeeds.
    StartScripted(Pop3TestMessage("0027.eml"), R"([{"command": "DELE 1", "action": "err", "times": 1}])");
    StartSmtp(false);
    AddAccount({"--read-mode", "3"});
    AddComplainRule();

    TRunResult check = Run({"check"});
    EXPECT_EQ(check.ExitCode, 0) << check.Out << check.Err;
    EXPECT_TRUE(HasOutputLine(check.Out, Status("重新杀除第 1 封邮件成功。"))) << check.Out;
    // The killed message is not counted as new, yet the kill and both complaints are counted once
    // the re-kill pass succeeds.
    EXPECT_TRUE(HasOutputLine(check.Out, Status("检查完毕。没有发现新邮件。共杀除了 1 封邮件。共发送了 2 封投诉邮件。")))
        << check.Out;
    EXPECT_EQ(ReceivedCount(*Smtp), 2);
    CheckKilledWithComplaint(1);
}

// Nothing listens on the SMTP port: the failed connection is counted once for both kills,
// the kills stand, and no message is flagged as complained about.
TEST_F(SendCommand, KillRulesWithTheSmtpServerDownFailOnce)
{
    StartDovecot({Pop3TestMessage("0002.eml"), Pop3TestMessage("0027.eml")});
    // A free port with no server behind it: each attempt to connect for a complaint is refused.
    SmtpPort = FreePort();
    AddAccount({"--read-mode", "3"});
    AddComplainRule();
    // A second rule with the same numbers kills 0002.eml by its From, so two kills each want
    // complaints.
    TRunResult rule = Run({"filters", "add", "--type", "4", "--field", "From", "--condition", "1", "--value",
                           "023anlin", "--action", "4", "--recipients", "5"});
    ASSERT_EQ(rule.ExitCode, 0) << rule.Err;

    TRunResult check = Run({"check"});
    EXPECT_EQ(check.ExitCode, 1) << check.Out << check.Err;
    // A failure row has exactly two columns, the account and the text; counting exact matches
    // proves the refused connection is reported once, not once per kill or per recipient.
    int failures = 0;
    for (const auto& row : OutputRows(check.Out))
        failures += row.size() == 2 && row[1] == "!连接发送邮件服务器 127.0.0.1 失败。";
    EXPECT_EQ(failures, 1) << check.Out;
    EXPECT_FALSE(Contains(check.Out, "正发送投诉邮件到")) << check.Out;
    EXPECT_TRUE(HasOutputLine(check.Out, Status("!检查完毕，出现错误。没有发现新邮件。共杀除了 2 封邮件。")))
        << check.Out;
    // Both rows are killed (2) and carry flags 4 only: the complaint-sent bit 8 is absent.
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 2u);
    for (const auto& m : messages) {
        ASSERT_GE(m.size(), 4u);
        EXPECT_EQ(m[2], "2");
        EXPECT_EQ(m[3], "4");
    }
    // Both kills deleted their message on the server although no complaint could be sent.
    EXPECT_EQ(ServerMessageCount(), 0);
}

TEST_F(SendCommand, ForwardKeepsTheStoredContentTypeAndTheChineseSubject)
{
    // The account asks for authentication; the server offers none, so none is tried.
    const std::string uidl = StoreForwardMessage({"--smtp-auth"});

    // The To address has a display name and a Cc is given; the envelope below holds only the bare
    // addresses, To first, then Cc.
    TRunResult forward = Run({"forward", "--account", kAccount, "--uidl", uidl, "--to", "Bob <bob@example.org>",
                              "--cc", "carol@example.net"});
    EXPECT_EQ(forward.ExitCode, 0) << forward.Out << forward.Err;
    EXPECT_TRUE(HasOutputLine(forward.Out, "*\t开始在帐户 Work 上转发邮件...")) << forward.Out;
    EXPECT_TRUE(HasOutputLine(forward.Out, Status("正转发邮件到 Bob <bob@example.org> ..."))) << forward.Out;
    // No login progress line appears, and the envelope's auth_login of null confirms that no AUTH
    // took place.
    EXPECT_FALSE(Contains(forward.Out, "正登录发送邮件服务器")) << forward.Out;
    EXPECT_TRUE(HasOutputLine(forward.Out, Status("已成功转发邮件。共转发了 1 封邮件。"))) << forward.Out;

    ASSERT_EQ(ReceivedCount(*Smtp), 1);
    // The stored message is forwarded with its subject, its text/html type, its Reply-To and its
    // single part, whose decoded content holds 上海.
    TReceivedMessage received = ParseReceived(Received(*Smtp, 1));
    EXPECT_EQ(received.Subject, kForwardSubject);
    EXPECT_EQ(received.MimeType, "text/html");
    EXPECT_TRUE(Contains(received.ReplyTo, "tao@126.com")) << received.ReplyTo;
    ASSERT_EQ(received.Parts.size(), 1u);
    EXPECT_TRUE(Contains(received.Parts[0].Content, "上海")) << received.Parts[0].Content;
    const std::string envelope = Received(*Smtp, 1, ".json");
    EXPECT_TRUE(Contains(envelope, R"("rcpt_tos": ["bob@example.org", "carol@example.net"])")) << envelope;
    EXPECT_TRUE(Contains(envelope, R"("auth_login": null)")) << envelope;
}

TEST_F(SendCommand, LoginWithThePop3OrTheOwnSmtpSettingsAndNothingSentWhenRefused)
{
    StartSmtp(true);
    StartDovecot({CorpusMessage("0016.eml")});

    // Input is the stdin after the POP3 password line; Sent tells whether the forward should
    // arrive.
    struct Case {
        const char* Name;
        std::vector<std::string> Flags;
        std::string Input;
        bool Sent;
    };
    // The SMTP server takes the POP3 user and password.
    const Case cases[] = {
        {"same as incoming", {"--smtp-auth"}, "", true},
        {"own settings", {"--smtp-auth", "--smtp-user", kUser, "--smtp-password-stdin"}, "wrong\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The account is removed and added again for each case; the first removal finds no account
        // and its result is ignored.
        Run({"account", "remove", kAccount});
        AddAccount(c.Flags, c.Input);
        // Each case runs its own check so the re-added account has a stored message whose UIDL it
        // forwards.
        const std::string uidl = CheckOneMessage();
        // Counts are taken relative to before, since the server keeps the messages of earlier
        // cases.
        const int before = ReceivedCount(*Smtp);
        TRunResult forward = Run({"forward", "--account", kAccount, "--uidl", uidl, "--to", "bob@example.org"});
        EXPECT_TRUE(HasOutputLine(forward.Out, Status("正登录发送邮件服务器 127.0.0.1 ..."))) << forward.Out;
        if (c.Sent) {
            EXPECT_EQ(forward.ExitCode, 0) << forward.Out << forward.Err;
            ASSERT_EQ(ReceivedCount(*Smtp), before + 1);
            // The new envelope records the login as alice, the POP3 user reused for SMTP.
            EXPECT_TRUE(Contains(Received(*Smtp, before + 1, ".json"), R"("auth_login": "alice")"));
        } else {
            // With its own password wrong the login is refused; the forward stops before any
            // message goes out and exits with 1.
            EXPECT_EQ(forward.ExitCode, 1) << forward.Out << forward.Err;
            EXPECT_TRUE(HasOutputLine(
                forward.Out, Status("!登录发送邮件服务器 127.0.0.1 失败。请检查登录方式、用户名及密码。")))
                << forward.Out;
            EXPECT_FALSE(Contains(forward.Out, "正转发邮件到")) << forward.Out;
            EXPECT_TRUE(HasOutputLine(forward.Out, Status("!转发邮件时出现错误。"))) << forward.Out;
            EXPECT_EQ(ReceivedCount(*Smtp), before);
        }
    }
}

TEST_F(SendCommand, ComplainAndReportSpamAboutAStoredMessage)
{
    const std::string uidl = StoreForwardMessage({"--no-smtp-auth"});

    // The template is given by file name here and by a full path under Data/Complaints below;
    // --error-message sends the error kind, counted as 报错 instead of 投诉.
    TRunResult complaint = Run({"complain", "--account", kAccount, "--uidl", uidl, "--to", "abuse@126.com",
                                "--template", "Standard user complaint.txt"});
    EXPECT_EQ(complaint.ExitCode, 0) << complaint.Out << complaint.Err;
    EXPECT_TRUE(HasOutputLine(complaint.Out, Status("正发送投诉邮件到 abuse@126.com ..."))) << complaint.Out;
    EXPECT_TRUE(HasOutputLine(complaint.Out, Status("已成功发送投诉及报错邮件。共发送了 1 封投诉邮件。")))
        << complaint.Out;
    TRunResult error = Run({"complain", "--account", kAccount, "--uidl", uidl, "--to", "tao@126.com", "--template",
                            Home("Data/Complaints/Standard error message.txt"), "--error-message"});
    EXPECT_EQ(error.ExitCode, 0) << error.Out << error.Err;
    EXPECT_TRUE(HasOutputLine(error.Out, Status("已成功发送投诉及报错邮件。共发送了 1 封报错邮件。"))) << error.Out;
    ASSERT_EQ(ReceivedCount(*Smtp), 2);
    EXPECT_TRUE(Contains(Received(*Smtp, 1, ".json"), R"("rcpt_tos": ["abuse@126.com"])"));
    EXPECT_TRUE(Contains(Received(*Smtp, 2, ".json"), R"("rcpt_tos": ["tao@126.com"])"));
    auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    // The two sends leave both bits on the stored message: 0x08 | 0x10 is 24.
    EXPECT_EQ(messages[0].at(3), std::to_string(0x08 | 0x10)); // complaint sent, error message sent

    // Without a report-spam address nothing is sent.
    TRunResult refused = Run({"report-spam", "--account", kAccount, "--uidl", uidl});
    // Exit code 2 and the setting's name in stderr show the request is refused before anything is
    // sent; setting the address makes the same command go through.
    EXPECT_EQ(refused.ExitCode, 2);
    EXPECT_TRUE(Contains(refused.Err, "ReportSpamAddress")) << refused.Err;
    ASSERT_EQ(Run({"settings", "set", "ReportSpamAddress", "report@example.net"}).ExitCode, 0);
    TRunResult report = Run({"report-spam", "--account", kAccount, "--uidl", uidl});
    EXPECT_EQ(report.ExitCode, 0) << report.Out << report.Err;
    EXPECT_TRUE(HasOutputLine(report.Out, Status("正转发邮件到 report@example.net ..."))) << report.Out;
    ASSERT_EQ(ReceivedCount(*Smtp), 3);
    EXPECT_TRUE(Contains(Received(*Smtp, 3, ".json"), R"("rcpt_tos": ["report@example.net"])"));
    // The report is the third message on the server, sent to the configured address, with the
    // original subject after the prefix 报告垃圾邮件: .
    EXPECT_EQ(ParseReceived(Received(*Smtp, 3)).Subject, std::string("报告垃圾邮件: ") + kForwardSubject);
}

TEST_F(SendCommand, RefusedRequestsSendNothing)
{
    // The servers run and the message is stored, so each refusal below comes from the request
    // itself.
    const std::string uidl = StoreForwardMessage({"--no-smtp-auth"});
    const std::string tmpl = "Standard user complaint.txt";

    struct Case {
        std::vector<std::string> Args;
        const char* Error; // part of the error line
    };
    const Case cases[] = {
        {{"forward", "--account", kAccount, "--uidl", uidl}, "usage: forward"},
        {{"forward", "--account", "Nobody", "--uidl", uidl, "--to", "bob@example.org"}, "no account named Nobody"},
        {{"forward", "--account", kAccount, "--uidl", "no-such-uidl", "--to", "bob@example.org"}, "no-such-uidl"},
        {{"forward", "--account", kAccount, "--uidl", uidl, "--to", "not an address"}, "--to"},
        {{"forward", "--account", kAccount, "--uidl", uidl, "--to", "bob@example.org", "--bcc", "x"}, "--bcc"},
        {{"complain", "--account", kAccount, "--uidl", uidl, "--to", "bob@example.org"}, "usage: complain"},
        {{"complain", "--account", kAccount, "--uidl", uidl, "--to", "bob@example.org", "--template", "none.txt"},
         "none.txt"},
        {{"complain", "--account", kAccount, "--uidl", "no-such-uidl", "--to", "bob@example.org", "--template", tmpl},
         "no-such-uidl"},
        {{"report-spam", "--account", kAccount}, "usage: report-spam"},
    };
    // Each refusal exits with 2, names the bad part in stderr and prints nothing on stdout; the
    // final count shows none reached the SMTP server.
    for (const Case& c : cases) {
        TRunResult run = Run(c.Args);
        EXPECT_EQ(run.ExitCode, 2) << c.Args[0] << ": " << run.Out << run.Err;
        EXPECT_TRUE(Contains(run.Err, c.Error)) << run.Err;
        EXPECT_TRUE(run.Out.empty()) << run.Out;
    }
    EXPECT_EQ(ReceivedCount(*Smtp), 0);
}

TEST_F(SendCommand, DirectDeliveryAsksTheSystemDnsServersInTurn)
{
    // The relay asks the system's DNS servers on port 53 and the exchangers on port 25: a
    // private mount namespace gives quorvix-cli a resolver file of its own; the servers
    // listen on loopback addresses of their own.
    if (geteuid() != 0)
        GTEST_SKIP() << "ports 25 and 53 and a private mount namespace need root";
    // Ports 25 and 53 are fixed, so the addresses are this process's own: another run of the
    // suite at the same time listens on others.
    const int pid = getpid();
    const std::string net =
        "127." + std::to_string(100 + (pid >> 8) % 150) + "." + std::to_string(pid & 0xFF) + ".";
    const std::string silentIp = net + "3", dnsIp = net + "2", mx20Ip = net + "20", mx10Ip = net + "10";
    // The silent server is listed first, so the CLI must give up on it and ask the dnsmasq server
    // second.
    WriteFileBytes(Home("resolv.conf"), "nameserver " + silentIp + "\nnameserver " + dnsIp + "\n");
    auto withTestResolver = [&](const std::vector<std::string>& args) {
        // unshare runs sh in a new mount namespace; the resolver file becomes $0 of sh -c, is
        // bind-mounted over /etc/resolv.conf, and exec then runs the remaining arguments as the
        // program, so only that program sees the test resolver.
        std::vector<std::string> all = {"--mount", "/bin/sh", "-c",
                                        "mount --bind \"$0\" /etc/resolv.conf && exec \"$@\"", Home("resolv.conf")};
        all.insert(all.end(), args.begin(), args.end());
        return RunProgram("/usr/bin/unshare", all);
    };
    // Probing with /bin/true skips the test where unshare or the bind mount is refused even as
    // root.
    if (withTestResolver({"/bin/true"}).ExitCode != 0)
        GTEST_SKIP() << "no private mount namespace here";
    TTestServer silent("dns-blackhole.sh", {silentIp, "53"});
    ASSERT_TRUE(silent.Started()) << silent.Output();
    // dnsmasq answers for test.example with two exchangers, preference 20 listed before preference
    // 10, each on its own address.
    TTestServer dns("dns-dnsmasq.sh", {dnsIp, "53", "test.example", "20:mx20.test.example:" + mx20Ip,
                                       "10:mx10.test.example:" + mx10Ip});
    ASSERT_TRUE(dns.Started()) << dns.Output();
    auto mx20 = SmtpServer(25, false, mx20Ip);
    ASSERT_TRUE(mx20->Started()) << mx20->Output();
    auto mx10 = SmtpServer(25, false, mx10Ip);
    ASSERT_TRUE(mx10->Started()) << mx10->Output();

    StartDovecot({CorpusMessage("0016.eml")});
    // SmtpPort is set only because AddAccount writes it into the account.
    SmtpPort = FreePort(); // no SMTP server: direct delivery needs none
    AddAccount({}, "", "3");
    const std::string uidl = CheckOneMessage();

    // The CLI is called through withTestResolver rather than Run, so it runs inside the namespace
    // with the test resolver.
    TRunResult forward = withTestResolver({QUORVIX_CLI, "--home", Home.Folder(), "forward", "--account", kAccount,
                                           "--uidl", uidl, "--to", "user@test.example, other@second.example",
                                           "--direct"});
    EXPECT_EQ(forward.ExitCode, 0) << forward.Out << forward.Err;
    EXPECT_TRUE(HasOutputLine(forward.Out, Status("正准备使用特快专递发送邮件..."))) << forward.Out;
    EXPECT_TRUE(HasOutputLine(forward.Out, Status("已成功转发邮件。共转发了 1 封邮件。"))) << forward.Out;

    // Preference 20 was listed first; the second recipient's domain was never asked for.
    ASSERT_EQ(ReceivedCount(*mx20), 1);
    EXPECT_EQ(ReceivedCount(*mx10), 0);
    EXPECT_TRUE(Contains(Received(*mx20, 1, ".json"), R"("rcpt_tos": ["user@test.example", "other@second.example"])"));
    const std::string queries = ReadFileBytes(dns.Folder() + "dnsmasq.log");
    EXPECT_TRUE(Contains(queries, "test.example")) << queries;
    EXPECT_FALSE(Contains(queries, "second.example")) << queries;
    EXPECT_EQ(ParseReceived(Received(*mx20, 1)).Subject, kForwardSubject);

    // Exchangers that refuse the connection: the send fails with the forward's text.
    mx20.reset();
    mx10.reset();
    TRunResult failed = withTestResolver({QUORVIX_CLI, "--home", Home.Folder(), "forward", "--account", kAccount,
                                          "--uidl", uidl, "--to", "user@test.example", "--direct"});
    EXPECT_EQ(failed.ExitCode, 1) << failed.Out << failed.Err;
    EXPECT_TRUE(HasOutputLine(failed.Out, Status("!转发邮件到 user@test.example 失败。"))) << failed.Out;
}
