// The learned filter's features are what a user's model counts: any change to them, however
// small, makes every trained model wrong. Each message here is held to a digest of the
// features it gave when models were first trained.
#include "filtering/learned_features.h"

#include "checking/message_reader.h"
#include "platform/codec.h"
#include "storage/html_format_mail.h"
#include "storage/message_record.h"

#include "support/read_message.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Folds the feature list into one number, so a case can be pinned without listing every feature.
// Order matters: the same features in another order give a different digest.
std::uint64_t Digest(const std::vector<std::uint32_t>& features)
{
    // The 64-bit FNV-1a offset basis and prime, applied to whole 32-bit features rather than to
    // bytes. An empty list digests to the offset basis itself.
    std::uint64_t h = 14695981039346656037ull;
    for (std::uint32_t f : features) {
        h ^= f;
        h *= 1099511628211ull;
    }
    return h;
}

} // namespace

TEST(LearnedFeatures, EveryShapeOfTextGivesTheFeaturesModelsWereTrainedOn)
{
    // The Chinese text is written here as UTF-8 and converted to the code page before it goes into
    // raw messages, so the features see it as double-byte characters.
    const std::string chinese = Utf8ToCodePage("发票ab优惠 中\r\n代开");
    // Each case holds a raw message, the number of features it must give and the digest of those
    // features in order. Both numbers must stay fixed for trained models to stay valid.
    const struct {
        const char* What;
        std::string Raw;
        std::size_t Count;
        std::uint64_t Digest;
    } cases[] = {
        {"words, marks and case",
         "Subject: Re: Cheap WATCHES... now!!  don't-miss it. -x 'y .z $100 a_b\r\n"
         "From: \"Joe\" <Joe@Example.COM>\r\nX-Mailer: Foo 1.0\r\n\r\n",
         26, 13633208966815780599ull},
        {"long words",
         "Subject: " + std::string(33, 'a') + ". " + std::string(32, 'b') + "... " + std::string(200, 'C')
             + " x\r\nFrom: a@b.c\r\n\r\n",
         14, 1641439569643744929ull},
        {"double-byte characters", "Subject: " + chinese + "\r\nFrom: x <x@y.cn>\r\n\r\n" + chinese + "\r\n", 21, 10190600625051781097ull},
        {"fields repeated",
         "Subject: one two\r\nsubject: three\r\nFrom: a@b.c\r\nFROM: d@e.f\r\nReceived: from a by b\r\n"
         "Received: from c\r\n  by d\r\n\r\n",
         20, 8331569084890928119ull},
        {"no sender", "Subject: hi\r\n\r\nbody\r\n", 5, 5608716721965000772ull},
        {"a sender the MIME library reads", "From: group: a@b.com, c@d.com;\r\nSubject: x\r\n\r\n", 11, 5008429829887861958ull},
        {"links in HTML",
         "From: a@b.c\r\nContent-Type: text/html\r\n\r\n<p>Click <a href=\"HTTP://WWW.Example.COM./x\">here</a>"
         " http://192.168.1.1/ https://a.b.c.d.Example.org:80/ ftp://.</p>\r\n",
         46, 8171592254961825908ull},
        {"parts and an attachment",
         "From: a@b.c\r\nSubject: files\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"B\"\r\n\r\n"
         "--B\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nSee the file, then reply.\r\n"
         "--B\r\nContent-Type: application/octet-stream; name=\"Invoice 2024.PDF\"\r\n"
         "Content-Disposition: attachment; filename=\"Invoice 2024.PDF\"\r\n\r\nAAAA\r\n--B--\r\n",
         27, 13559783981418550876ull},
    };
    // Count and digest are checked apart, so a failure shows whether features were gained or lost,
    // or only changed.
    for (const auto& c : cases) {
        const std::vector<std::uint32_t> features = LearnedFeatures(ReadMessage(c.Raw));
        EXPECT_EQ(features.size(), c.Count) << c.What;
        EXPECT_EQ(Digest(features), c.Digest) << c.What;
    }
}
