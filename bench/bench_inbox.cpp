/*
 * Builds the benchmarks' inbox from messages made by a fixed-seed generator, so each build gives
 * the same records. PrepareBenchInbox sets up the home and its folders, keeps an inbox whose
 * record count matches, and otherwise deletes it and appends new messages. RealisticMessage
 * assembles each record from the subject, sender and word lists through Pick and Body.
 */
#include "bench_inbox.h"

#include "app/app_info.h"
#include "app/folders.h"
#include "app/global_names.h"
#include "platform/codec.h"
#include "storage/inbox_file.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {



const char* const kSubjects[] = {
    "Re: Quarterly report draft",
    "Your invoice #%d is ready",
    "Meeting moved to Thursday",
    "会议通知：第%d次项目例会",
    "【促销】全场商品五折起，仅限今天！",
    "Fwd: 关于发票的问题",
    "Limited offer: save %d%% on all orders",
    "回复：周末一起吃饭吗",
    "Build #%d failed on main",
    "您的账户安全提醒",
};

const char* const kSenders[] = {
    "Alice Smith <alice@example.com>",
    "\"张伟\" <zhangwei@example.cn>",
    "newsletter@shop.example.net",
    "Build Robot <ci@build.example.org>",
    "李娜 <lina@mail.example.com.cn>",
    "offers@deals.example.biz",
    "Bob <bob.jones@corp.example.com>",
};

const char* const kWords[] = {"the", "report", "meeting", "please", "find", "attached", "order", "price",
                              "项目", "会议", "发票", "优惠", "今天", "明天", "谢谢", "客户"};

// Picks by remainder, using one draw of the generator per call.
std::string Pick(std::mt19937& random, const char* const* list, std::size_t count)
{
    return list[random() % count];
}

// Appends words until the UTF-8 text reaches at least bytes, ending about one word in twelve with
// a period and CR LF; the length may change in the code-page conversion.
std::string Body(std::mt19937& random, std::size_t bytes)
{
    std::string text;
    while (text.size() < bytes) {
        text += Pick(random, kWords, std::size(kWords));
        text += random() % 12 == 0 ? ".\r\n" : " ";
    }
    return Utf8ToCodePage(text);
}

TMessageRecord RealisticMessage(std::mt19937& random, int n)
{
    char subject[160];
    // A subject's placeholder takes a number below 1000; subjects without one ignore it. Results
    // longer than 159 bytes are cut.
    std::snprintf(subject, sizeof subject, Pick(random, kSubjects, std::size(kSubjects)).c_str(),
                  static_cast<int>(random() % 1000));
    std::string from = Pick(random, kSenders, std::size(kSenders));
    std::string header = "Return-Path: <bounce@example.net>\r\n"
                         "Received: from mx" + std::to_string(random() % 50) + ".example.net ([192.0.2."
                       + std::to_string(random() % 255) + "]) by pop.example.com; Mon, 10 Jun 2024 09:05:59 +0800\r\n"
                         "Received: from outbound.example.org by mx.example.net; Mon, 10 Jun 2024 09:05:58 +0800\r\n"
                         "Message-ID: <" + std::to_string(n) + "." + std::to_string(random()) + "@example.net>\r\n"
                         "From: " + from + "\r\nTo: user@example.com\r\nSubject: " + subject
                       + "\r\nDate: Mon, 10 Jun 2024 09:05:57 +0800\r\nMIME-Version: 1.0\r\n"
                         "Content-Type: multipart/alternative; boundary=\"b" + std::to_string(n) + "\"\r\n"
                         "X-Mailer: Example Mailer 5.0";

    TMessageRecord m;
    // About seven in ten messages stay in the inbox; the rest split roughly evenly between deleted
    // and killed.
    m.Status = random() % 10 < 7 ? kInboxFolder : (random() % 2 ? kDeletedFolder : kKilledFolder);
    // Receipt times rise with n, 500 messages to a day, so 100,000 messages span 200 days; the
    // send time is a hundredth of a day earlier.
    m.TimeReceived = 45400 + n / 500.0;
    m.ReadMark = random() % 3 != 0;
    m.Flags = static_cast<std::uint16_t>(random() % 4 == 0 ? kSpamFlag : 0);
    m.SetUidl("UID" + std::to_string(n) + "-" + std::to_string(random() % 100000));
    m.Priority = 3;
    m.DateSent = m.TimeReceived - 0.01;
    m.SetHeaderText(Utf8ToCodePage(header));
    // What a check stores: whole messages up to 10 KB, else the first lines.
    std::size_t size = 200 + random() % (random() % 4 == 0 ? 8000 : 2500);
    // Size adds the header and up to 49,999 more bytes, so it exceeds the stored text.
    m.Size = static_cast<std::int32_t>(size + header.size() + random() % 50000);
    m.AddTextPart({0, 0, "Content-Type: text/plain; charset=gb2312", Body(random, size)});
    if (random() % 3 == 0)
        m.AddTextPart({0, 0, "Content-Type: text/html; charset=gb2312",
                       "<html><body><p>" + Body(random, size) + "</p></body></html>"});
    if (random() % 10 == 0)
        m.AddAttachmentPart({0, 0, "Content-Type: application/pdf; name=\"report.pdf\"",
                             HomePath(kAttachmentsFolder) + "1/2406100905"});
    m.PreferredTextPart = 1;
    if (m.Flags)
        m.SetRuleDescription(Utf8ToCodePage("主题包含 促销"));
    return m;
}

} // namespace

void PrepareBenchInbox()
{
    const char* env = std::getenv("QUORVIX_BENCH_HOME");
    std::string home = std::filesystem::absolute(env && *env ? env : "inbox-bench-home").string() + "/";
    std::filesystem::create_directories(home);
    SetUpAppInfo("/proc/self/exe", home);
    CreateFolders();
    bool ready = false;
    // Any other count means a rebuild; the scoped TInboxFile is gone before the file is removed.
    if (std::filesystem::exists(InboxFilePath(kBenchAccount))) {
        TInboxFile inbox(kBenchAccount);
        ready = inbox.ReadRecordCount() == kBenchMessageCount;
    }
    if (!ready) {
        std::filesystem::remove(InboxFilePath(kBenchAccount));
        TInboxFile inbox(kBenchAccount);
        std::mt19937 random(1999);
        for (int n = 0; n < kBenchMessageCount; ++n) {
            TMessageRecord m = RealisticMessage(random, n);
            inbox.Append(m);
        }
    }
}

