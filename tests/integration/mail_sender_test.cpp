// TMailSender against aiosmtpd: who gets an automatic complaint for each recipient bit.
#include "checking/mail_sender.h"
#include "filtering/complaints_file.h"
#include "platform/codec.h"
#include "storage/account_record.h"
#include "storage/message_record.h"
#include "test_server.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// Reads the envelope the SMTP server stored for the numbered message, its name padded with zeros
// to six digits: message 6 is read from mail/000006.json.
std::string Envelope(const TTestServer& server, int number)
{
    std::string name = std::to_string(number);
    return ReadFileBytes(server.Folder() + "mail/" + std::string(6 - name.size(), '0') + name + ".json");
}

} // namespace

// One SMTP session is opened and every case sends through it, so stored envelopes are numbered
// across all cases.
TEST(MailSender, AutomaticComplaintGoesToEachRecipientBitInOrder)
{
    TTempHome home;
    const int port = FreePort();
    TTestServer smtp("smtp-aiosmtpd.sh", {std::to_string(port)});
    ASSERT_TRUE(smtp.Started()) << smtp.Output();

    TAccountRecord account;
    account.EmailAddress = "me@example.com";
    account.OutgoingHost = "127.0.0.1";
    account.OutgoingPort = port;
    account.General.Timeout = 20;
    TComplaintsFile complaint;
    complaint.Description = "test";
    complaint.Subject = "Spam";
    complaint.MessageText = "Stop it.";
    TMailProxy noProxy;
    TAbortSignal abort;
    TCheckAccountResults results;
    std::vector<std::string> statuses;
    // The callback keeps every status line, marking errors with a leading "!", so the assertion
    // below can show the last status when the connection is not usable.
    TMailSender sender(account, noProxy, abort, results,
                       [&](const std::string& text, bool error) { statuses.push_back((error ? "!" : "") + text); });
    sender.ConnectOutgoing(false);
    ASSERT_TRUE(sender.Usable(false)) << (statuses.empty() ? "" : CodePageToUtf8(statuses.back()));

    struct Case {
        const char* Header;
        std::uint16_t Flags;
        std::vector<std::string> Rcpts; // one JSON list per message sent
    };
    // Flags 31 sets the five low bits, and the first case expects five messages in the listed
    // order; the second sets only 2 and 16 and expects a single message.
    const Case cases[] = {
        // Sender before From, and its domain for the administrators.
        {"Sender: Bulk <bulk@relay.example>\r\nFrom: a@from.example\r\nReply-To: r1@reply.example, "
         "Two <r2@reply.example>",
         31,
         {R"(["bulk@relay.example"])", R"(["r1@reply.example", "r2@reply.example"])", R"(["abuse@relay.example"])",
          R"(["postmaster@relay.example"])", R"(["webmaster@relay.example"])"}},
        {"From: a@from.example", 2 | 16, {R"(["webmaster@from.example"])"}},
        // Nobody to send to is no failure.
        {"Subject: no addresses", 31, {}},
    };
    // The running count matches the server's numbering: the first case reads envelopes 1 to 5, the
    // second reads 6, the third reads none.
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Header);
        TMessageRecord message;
        message.SetHeaderText(c.Header);
        // The call must report success even for the header with no addresses, where no message is
        // sent.
        EXPECT_TRUE(sender.SendAutomaticComplaint(false, complaint, c.Flags, false, message));
        for (const std::string& rcpts : c.Rcpts) {
            const std::string envelope = Envelope(smtp, ++sent);
            // The envelope must contain "rcpt_tos": followed by exactly the expected JSON list,
            // which checks the recipients of each message in sending order.
            EXPECT_NE(envelope.find(R"("rcpt_tos": )" + rcpts), std::string::npos) << envelope;
        }
    }
    // Every message sent counts as one complaint and none as an error, the case without addresses
    // included.
    EXPECT_EQ(results.ComplaintsSentCount, sent);
    EXPECT_EQ(results.ErrorCount, 0);
    int kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(smtp.Folder() + "mail"))
        kept += entry.path().extension() == ".eml";
    EXPECT_EQ(kept, sent);
    sender.Close();
}
