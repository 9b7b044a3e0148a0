/*
 * Builds repeatable spam and ham mails, in English or Chinese, for the learning tests. Words draws
 * from a fixed word pool through a linear congruential sequence seeded by the fixture number, so
 * the same number always gives the same text. Message wraps the body in headers whose Message-ID
 * carries that number. The Chinese variants convert subject and body with Utf8ToCodePage and label
 * them gb18030 with 8bit transfer.
 */
#include "support/learn_fixtures.h"

#include "platform/codec.h"

#include <vector>

namespace {

// Picks words by the number so that no two fixtures have the same text.
std::string Words(const std::vector<std::string>& pool, int n, int count)
{
    std::string out;
    // The number is multiplied before the sequence starts, so neighbouring numbers begin far
    // apart. Unsigned arithmetic wraps modulo 2^32, and shifting away the low 8 bits skips the
    // sequence's least varied bits.
    unsigned seed = static_cast<unsigned>(n) * 2654435761u + 12345u;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        out += pool[(seed >> 8) % pool.size()];
        // Every ninth word ends a line with CRLF, so 40 words give four line breaks: after words
        // 9, 18, 27 and 36.
        out += (i % 9 == 8) ? "\r\n" : " ";
    }
    return out;
}

const std::vector<std::string> kShared = {"the", "and", "you", "this", "today", "please", "with", "for", "time", "new"};
const std::vector<std::string> kSpamWords = {"cheap", "replica", "watches", "discount", "offer", "buy", "now", "limited",
                                             "luxury", "brand", "sale", "free", "shipping", "order", "prices"};
const std::vector<std::string> kHamWords = {"meeting", "project", "notes", "draft", "review", "schedule", "team",
                                            "agenda", "report", "minutes", "thanks", "attached", "budget", "plan"};
const std::vector<std::string> kSharedZh = {"我们", "你们", "今天", "时间", "这个", "一下"};
const std::vector<std::string> kSpamZh = {"代开发票", "税点优惠", "各地发票", "增值税", "真票", "联系电话", "低价",
                                          "长期有效", "诚信合作"};
const std::vector<std::string> kHamZh = {"周末聚会", "孩子学校", "家长会", "晚饭", "照片", "妈妈", "回家", "生日"};

std::string Message(const std::string& from, const std::string& subject, const std::string& body, int n, bool chinese)
{
    // The Message-ID's domain is the sender's text after '@', so fixtures from different senders
    // get different domains.
    std::string header = "From: " + from + "\r\nTo: you@example.com\r\nSubject: " + subject
                       + "\r\nDate: Mon, 7 Dec 2026 10:00:00 +0800\r\nMessage-ID: <fixture" + std::to_string(n) + "@"
                       + from.substr(from.find('@') + 1) + ">\r\nMIME-Version: 1.0\r\n";
    header += chinese ? "Content-Type: text/plain; charset=gb18030\r\nContent-Transfer-Encoding: 8bit\r\n"
                      : "Content-Type: text/plain; charset=us-ascii\r\n";
    return header + "\r\n" + body + "\r\n";
}

} // namespace

std::string SpamFixture(int n, bool chinese)
{
    if (chinese)
        return Message("agent" + std::to_string(n) + "@fapiao-sales.cn",
                       Utf8ToCodePage("代开发票 " + Words(kSpamZh, n, 2)),
                       Utf8ToCodePage(Words(kSpamZh, n + 7, 30) + Words(kSharedZh, n, 12)), n, true);
    return Message("deals" + std::to_string(n) + "@cheap-watches.example", "Cheap " + Words(kSpamWords, n, 3),
                   Words(kSpamWords, n + 3, 40) + Words(kShared, n, 20)
                       + "\r\nVisit http://shop" + std::to_string(n % 3) + ".cheap-watches.example/now",
                   n, false);
}

std::string HamFixture(int n, bool chinese)
{
    if (chinese)
        return Message("mama@family.example", Utf8ToCodePage("周末 " + Words(kHamZh, n, 2)),
                       Utf8ToCodePage(Words(kHamZh, n + 5, 30) + Words(kSharedZh, n, 12)), n, true);
    // Four English ham senders are shared by number, while every Chinese ham fixture comes from
    // one sender.
    return Message("colleague" + std::to_string(n % 4) + "@work.example", "Project " + Words(kHamWords, n, 3),
                   Words(kHamWords, n + 3, 40) + Words(kShared, n, 20), n, false);
}
