#include "checking/smtp_client.h"

#include <gtest/gtest.h>

// No text from a message may end an SMTP command early and start another one; such a
// message is refused before anything is written.
TEST(SmtpClient, RefusesEnvelopeAddressesThatWouldSplitACommand)
{
    struct Case {
        std::string Sender;
        std::vector<std::string> Recipients;
    };
    const Case cases[] = {
        {"me@example.com\r\nRCPT TO:<victim@example.org>", {"bob@example.org"}},
        {"me@example.com", {"bob@example.org", "bob@example.org\nDATA"}},
        {"me@example.com", {std::string("bob@example.org\0x", 17)}},
        {"me@example.com", {""}},
        {"me@example.com", {}},
    };
    for (const Case& c : cases) {
        TAbortSignal abort;
        TSmtpClient smtp(abort);
        TOutgoingMessage message{c.Sender, c.Recipients, "Subject: x\r\n\r\nbody\r\n"};
        EXPECT_FALSE(smtp.Send(message));
        EXPECT_EQ(smtp.Error(), TMailError::Reply) << smtp.ErrorText();
    }
    EXPECT_TRUE(IsSafeEnvelopeAddress("bob@example.org"));
    EXPECT_FALSE(IsSafeEnvelopeAddress("bob@example.org\r"));
}
