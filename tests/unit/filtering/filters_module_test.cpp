// The built rule module, loaded through the binding as the program loads it.
#include "filtering/filters_dll_proxy.h"

#include "app/app_info.h"
#include "app/global_names.h"
#include "app/settings.h"
#include "filtering/filter_message_context.h"
#include "platform/codec.h"
#include "platform/shared_library.h"
#include "storage/message_record.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sodium.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char kSobigText[] = "Please see the attached file for details.";

// A Sobig.F message; boundaryTail makes the Content-Type value 41 + its length + 1 bytes.
TMessageRecord SobigMessage(const std::string& boundaryTail = "00A1B2C3",
                            const std::string& mailer = "Microsoft Outlook Express 6.00.2600.0000",
                            const std::string& text = kSobigText)
{
    // The size falls inside the window that the Netsky cases bound, but only the Sobig header,
    // text and attachment shape are varied by the cases below.
    TMessageRecord m;
    m.Size = 98000;
    m.SetHeaderText("From: <big@boss.example>\r\nTo: <you@example.com>\r\nSubject: Re: Details\r\nX-Mailer: " + mailer +
                    "\r\nContent-Type: multipart/mixed;\r\n\tboundary=\"_NextPart_000_" + boundaryTail + "\"");
    TTextPartInfo part;
    part.Header = "Content-Type: text/plain;\r\n\tcharset=\"iso-8859-1\"";
    part.Text = text;
    m.AddTextPart(part);
    TAttachmentPartInfo attachment;
    attachment.Header = "Content-Type: application/octet-stream;\r\n\tname=\"details.pif\"";
    attachment.FileName = "/tmp/0309011200";
    m.AddAttachmentPart(attachment);
    return m;
}

// The defaults describe a message the module flags (the plain "Netsky" case expects 3). Each case
// changes one mark, so the case that fails names the feature that broke.
struct TNetskyMarks {
    std::int32_t Size = 30000;
    std::string Mailer;
    std::string ContentType = "multipart/mixed;\r\n\tboundary=\"----=_NextPart_000_0016_01C3F1A2.B3C4D5E6\"";
    std::string Text = "Please read the attached document.";
    std::string AttachmentType = "application/octet-stream;\r\n\tname=\"document.pif\"";
    int TextParts = 1;
};

TMessageRecord NetskyMessage(const TNetskyMarks& marks)
{
    TMessageRecord m;
    m.Size = marks.Size;
    std::string header = "From: <friend@example.net>\r\nTo: <you@example.com>\r\nSubject: Re: Document\r\n";
    // An empty Mailer leaves the X-Mailer line out entirely, which is the shape the default case
    // needs; "Netsky with an X-Mailer" shows that its presence alone stops the match.
    if (!marks.Mailer.empty())
        header += "X-Mailer: " + marks.Mailer + "\r\n";
    m.SetHeaderText(header + "Content-Type: " + marks.ContentType);
    // TextParts above one adds identical parts; the two-part case expects no decision, so the
    // count of text parts is part of the shape.
    for (int i = 0; i < marks.TextParts; ++i) {
        TTextPartInfo part;
        part.Header = "Content-Type: text/plain; charset=\"Windows-1252\"";
        part.Text = marks.Text;
        m.AddTextPart(part);
    }
    TAttachmentPartInfo attachment;
    attachment.Header = "Content-Type: " + marks.AttachmentType + "\r\nContent-Transfer-Encoding: base64";
    attachment.FileName = "/tmp/0403011200";
    m.AddAttachmentPart(attachment);
    return m;
}

// The argument is a plain function pointer, so each lambda in the case table must capture nothing
// to convert to it. The defaults are built first and then changed once.
TNetskyMarks With(void (*change)(TNetskyMarks&))
{
    TNetskyMarks marks;
    change(marks);
    return marks;
}

std::string Utf8(const std::string& codePage)
{
    // The module's reasons are compared only after CodePageToUtf8 converts them, so the expected
    // strings below are written in UTF-8.
    return CodePageToUtf8(codePage);
}

// These are the expected reasons after conversion; a kill result must come with exactly one of
// these two strings.
const std::string kSobigReason = "包含 'Sobig.F' 病毒";
const std::string kNetskyReason = "包含 'Win32.Netsky' 病毒";

// One consultation as the evaluation makes it, with the message's prepared context.
std::uint8_t Ask(const TFiltersDllProxy& module, std::uint8_t current, const TMessageRecord& message,
                 std::string& reason, std::uint16_t& extra)
{
    // A fresh context is prepared for each call, matching how the evaluation hands one message to
    // the module.
    TFilterMessageContext context(message, 0);
    return module.Consult(current, context, reason, extra);
}

class FiltersModuleTest : public ::testing::Test {
protected:
    // Each test gets its own proxy loaded from the built module's path, so no test depends on the
    // process-wide instance or on a file in a home folder.
    TFiltersDllProxy Module{QUORVIX_FILTERS_MODULE};
};

} // namespace

TEST_F(FiltersModuleTest, ReportsItsVersionAndDate)
{
    ASSERT_TRUE(Module.IsLoaded());
    EXPECT_EQ(Module.ModuleVersion(), 2004032601u);
    TDateTime expected = 0;
    ASSERT_TRUE(TryEncodeDate(2004, 3, 26, expected));
    EXPECT_EQ(Module.ModuleDate(), expected);
}

TEST_F(FiltersModuleTest, DetectsTheWormsByTheirExactShape)
{
    struct Case {
        const char* Name;
        TMessageRecord Message;
        std::uint8_t Result;
        std::string Reason;
    };
    // The Sobig cases bound the Content-Type length. The default eight-character tail is the
    // 50-byte case; seven characters give 49 and nine give 51, and both miss. The mailer match is
    // case-sensitive, and a trailing blank on the stock text is enough to miss. For Netsky, the
    // size window is 20001 through 40000 inclusive and the text must be under 80 bytes. A one-line
    // body is still accepted when it sits between line breaks.
    const Case cases[] = {
        {"Sobig.F, 50-byte Content-Type", SobigMessage(), 3, kSobigReason},
        {"Sobig.F, the other stock text", SobigMessage("00A1B2C3", "Microsoft Outlook Express 6.00.2600.0000",
                                                       "See the attached file for details"),
         3, kSobigReason},
        {"49-byte Content-Type", SobigMessage("00A1B2C"), 255, ""},
        {"51-byte Content-Type", SobigMessage("00A1B2C3D"), 255, ""},
        {"X-Mailer differing in case", SobigMessage("00A1B2C3", "microsoft outlook express 6.00.2600.0000"), 255, ""},
        {"stock text with a trailing blank", SobigMessage("00A1B2C3", "Microsoft Outlook Express 6.00.2600.0000",
                                                          std::string(kSobigText) + " "),
         255, ""},

        {"Netsky", NetskyMessage({}), 3, kNetskyReason},
        {"Netsky, 20000 bytes", NetskyMessage(With([](TNetskyMarks& m) { m.Size = 20000; })), 255, ""},
        {"Netsky, 20001 bytes", NetskyMessage(With([](TNetskyMarks& m) { m.Size = 20001; })), 3, kNetskyReason},
        {"Netsky, 40000 bytes", NetskyMessage(With([](TNetskyMarks& m) { m.Size = 40000; })), 3, kNetskyReason},
        {"Netsky, 40001 bytes", NetskyMessage(With([](TNetskyMarks& m) { m.Size = 40001; })), 255, ""},
        {"Netsky with an X-Mailer", NetskyMessage(With([](TNetskyMarks& m) { m.Mailer = "Foxmail 4.2"; })), 255, ""},
        {"Netsky, .EXE in capitals",
         NetskyMessage(With([](TNetskyMarks& m) { m.AttachmentType = "application/octet-stream; name=\"a.EXE\""; })),
         255, ""},
        {"Netsky, .exe",
         NetskyMessage(With([](TNetskyMarks& m) { m.AttachmentType = "application/octet-stream; name=\"a.exe\""; })),
         3, kNetskyReason},
        {"Netsky, zip archive",
         NetskyMessage(With([](TNetskyMarks& m) { m.AttachmentType = "application/x-zip-compressed; name=\"a.zip\""; })),
         3, kNetskyReason},
        {"Netsky, a picture",
         NetskyMessage(With([](TNetskyMarks& m) { m.AttachmentType = "image/gif; name=\"a.pif\""; })), 255, ""},
        {"Netsky, two-line text", NetskyMessage(With([](TNetskyMarks& m) { m.Text = "Hello\r\nsee the file"; })), 255,
         ""},
        {"Netsky, one line between line breaks",
         NetskyMessage(With([](TNetskyMarks& m) { m.Text = "\r\nHello, see the file\r\n"; })), 3, kNetskyReason},
        {"Netsky, text of 79 bytes", NetskyMessage(With([](TNetskyMarks& m) { m.Text = std::string(79, 'x'); })), 3,
         kNetskyReason},
        {"Netsky, text of 80 bytes", NetskyMessage(With([](TNetskyMarks& m) { m.Text = std::string(80, 'x'); })), 255,
         ""},
        {"Netsky, two text parts", NetskyMessage(With([](TNetskyMarks& m) { m.TextParts = 2; })), 255, ""},
        {"Netsky, quoted eight-digit boundary",
         NetskyMessage(With([](TNetskyMarks& m) { m.ContentType = "multipart/mixed; boundary=\"00012345\""; })), 3,
         kNetskyReason},
        {"Netsky, quoted -0000001 boundary",
         NetskyMessage(With([](TNetskyMarks& m) { m.ContentType = "multipart/mixed; boundary=\"-0000001\""; })), 255,
         ""},
        {"Netsky, quoted boundary of letters",
         NetskyMessage(With([](TNetskyMarks& m) { m.ContentType = "multipart/mixed; boundary=\"abcdefgh\""; })), 255,
         ""},
    };
    for (const Case& c : cases) {
        // Sentinels show whether the binding wrote anything: on 255 (no decision) both must come
        // back untouched, and on a kill extra must be cleared to 0.
        std::string reason = "unchanged";
        std::uint16_t extra = 0xBEEF;
        std::uint8_t result = Ask(Module, 255, c.Message, reason, extra);
        EXPECT_EQ(result, c.Result) << c.Name;
        if (c.Result == 255) {
            EXPECT_EQ(reason, "unchanged") << c.Name;
            EXPECT_EQ(extra, 0xBEEF) << c.Name;
        } else {
            EXPECT_EQ(Utf8(reason), c.Reason) << c.Name;
            EXPECT_EQ(extra, 0) << c.Name;
        }
    }
}

TEST_F(FiltersModuleTest, AWormIsKilledWhateverTheProgramsRulesSaid)
{
    TMessageRecord worm = SobigMessage();
    // The program's current result covers low values, 6, 254 and 255 (undecided). A matched worm
    // returns 3 whichever value was passed, so the module overrides rather than defers.
    for (std::uint8_t current : {0, 1, 2, 6, 254, 255}) {
        std::string reason;
        std::uint16_t extra = 7;
        EXPECT_EQ(Ask(Module, current, worm, reason, extra), 3) << int(current);
    }
}

TEST_F(FiltersModuleTest, TheExportWritesNothingForAnOrdinaryMessage)
{
    TSharedLibrary library(QUORVIX_FILTERS_MODULE);
    // The raw export is called here without the proxy, to check the module's own contract: a
    // signed current of -1 and a result of -1 mean no decision.
    auto filter = reinterpret_cast<TFilterMessage>(library.Symbol("FilterMessage"));
    ASSERT_NE(filter, nullptr);

    TFilterTextPartInfo part{};
    // Lengths count the terminating NUL, as 6 for "Hello" and strlen + 1 for the header below,
    // matching what the binding passes.
    part.HeaderLength = 1;
    part.TextLength = 6;
    part.Header = part.LowerText = "";
    part.Text = "Hello";
    TFilterMessageInfo info{};
    info.Size = 1234;
    info.HeaderText = "From: a@example.com\r\nSubject: Lunch\r\nContent-Type: text/plain";
    info.HeaderTextLength = static_cast<std::uint16_t>(std::strlen(info.HeaderText) + 1);
    info.LowerHeaderText = info.Subject = info.LowerSubject = "";
    info.TextPartCount = 1;
    info.TextParts = &part;

    char reason[kFilterReasonSize];
    // Filling every byte with 'x' catches any write, even a lone terminator, into the reason
    // buffer for a message that matches nothing.
    std::memset(reason, 'x', sizeof reason);
    std::uint16_t extra = 0xBEEF;
    EXPECT_EQ(filter(-1, &info, reason, &extra), -1);
    EXPECT_EQ(extra, 0xBEEF);
    for (char c : reason)
        ASSERT_EQ(c, 'x');

    // Nothing to look at is no decision either.
    EXPECT_EQ(filter(-1, nullptr, reason, &extra), -1);
    // A record whose header and text parts are null must also be a no-decision, not a crash.
    info.HeaderText = nullptr;
    info.TextParts = nullptr;
    EXPECT_EQ(filter(-1, &info, reason, &extra), -1);
}

TEST_F(FiltersModuleTest, ManyThreadsShareTheModule)
{
    // The third message uses the seven-character boundary tail, which the case table shows is not
    // flagged, so the expectations mix kills and no-decision.
    const TMessageRecord messages[] = {SobigMessage(), NetskyMessage({}), SobigMessage("00A1B2C")};
    const std::uint8_t expected[] = {3, 3, 255};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                // Offsetting by t makes the threads start on different messages. There are 8 × 300
                // = 2400 consultations in all, each with its own reason and extra.
                int k = (t + i) % 3;
                std::string reason;
                std::uint16_t extra = 0;
                // Failures are only counted, because gtest assertions from worker threads would be
                // harder to attribute; the one check follows the joins.
                if (Ask(Module, 255, messages[k], reason, extra) != expected[k])
                    ++wrong;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(FiltersModuleBinding, HandsTheModuleTheMessageAndTheSignExtendedResult)
{
    // The echo module answers by writing back what it received, which tests the binding's
    // marshalling rather than any rule.
    TFiltersDllProxy echo(QUORVIX_ECHO_FILTERS_MODULE);
    ASSERT_TRUE(echo.IsLoaded());
    EXPECT_EQ(echo.ModuleVersion(), 1999123107u);
    TDateTime expected = 0;
    ASSERT_TRUE(TryEncodeDate(1999, 12, 31, expected));
    EXPECT_EQ(echo.ModuleDate(), expected);

    TMessageRecord m = SobigMessage();
    m.Priority = 4;
    m.SetHeaderText("Subject: Hello THERE\r\nFrom: A@B.example");
    TFilterMessageContext context(m, 0);
    const auto& variants = context.TextParts()[0];
    // The compressed variant is optional. When the context made no second variant, the echo
    // reports "-" for C, so the expectation follows whichever case occurred.
    std::string compressed = variants.size() > 1 ? variants[1].Lower.Text().substr(0, 6) : "-";
    std::string reason;
    std::uint16_t extra = 0;
    // 254 reaches the module as -2 and 255 as -1, which shows the unsigned current is
    // sign-extended into the signed export. In the expected reason, h=40 is the 39-character
    // header plus its NUL, H is its first eight lowercased bytes and T/l are six-byte prefixes.
    EXPECT_EQ(echo.Consult(254, context, reason, extra), 0);
    EXPECT_EQ(extra, 24);
    EXPECT_EQ(reason, "c=-2;p=4;s=98000;h=40;t=1;a=1;S=Hello THERE;L=hello there;H=subject:;T=Please;l=please;C=" +
                          compressed + ";F=/tmp/0309011200");
    echo.Consult(255, context, reason, extra);
    EXPECT_EQ(reason.substr(0, 5), "c=-1;");

    // An empty record has no text parts or attachments, so the text, lowercase, compressed and
    // file fields all come back as "-" and the counts as 0.
    Ask(echo, 5, TMessageRecord(), reason, extra);
    EXPECT_EQ(reason, "c=5;p=0;s=0;h=0;t=0;a=0;S=;L=;H=;T=-;l=-;C=-;F=-");
}

TEST(FiltersModuleMissing, TheProgramRunsWithoutTheModule)
{
    TTempHome home;
    // An executable folder without a module either.
    SetUpAppInfo(home("bin/quorvix-cli"), home.Folder());
    WriteFileBytes(home("Garbage.so"), "not a shared library");

    // Releasing first drops any instance left by another test, so Instance() looks up the module
    // again using the app info just set.
    TFiltersDllProxy::ReleaseInstance();
    TFiltersDllProxy& process = TFiltersDllProxy::Instance();
    TFiltersDllProxy absent(home("Nowhere/Filters.so"));
    TFiltersDllProxy garbage(home("Garbage.so"));
    // A missing path, a non-library file and the process instance must all behave the same: not
    // loaded, version 0, empty date, and every consultation 255 with no writes.
    for (const TFiltersDllProxy* proxy : {&process, &absent, &garbage}) {
        EXPECT_FALSE(proxy->IsLoaded());
        EXPECT_EQ(proxy->ModuleVersion(), 0u);
        EXPECT_EQ(proxy->ModuleDate(), kEmptyDate);
        std::string reason = "unchanged";
        std::uint16_t extra = 5;
        EXPECT_EQ(Ask(*proxy, 255, SobigMessage(), reason, extra), 255);
        EXPECT_EQ(Ask(*proxy, 0, TMessageRecord(), reason, extra), 255);
        EXPECT_EQ(reason, "unchanged");
        EXPECT_EQ(extra, 5);
    }
    TFiltersDllProxy::ReleaseInstance();
}

TEST(FiltersModuleInstall, APendingModuleReplacesTheHomesOne)
{
    TTempHome home;
    // With no waiting file the call reports false and changes nothing.
    EXPECT_FALSE(TFiltersDllProxy::InstallPendingModule()); // nothing waiting

    // The version of a waiting module is read through a proxy of its own.
    std::string pending = home(std::string(kUpdatesFolder) + kFiltersModuleName);
    fs::copy_file(QUORVIX_FILTERS_MODULE, pending);
    // Reading the version through a separate proxy confirms that the waiting copy loads before it
    // is installed.
    EXPECT_EQ(TFiltersDllProxy(pending).ModuleVersion(), 2004032601u);

    WriteFileBytes(home(kFiltersModuleName), "old module");
    // A successful install removes the waiting file and overwrites the home's module byte for
    // byte.
    EXPECT_TRUE(TFiltersDllProxy::InstallPendingModule());
    EXPECT_FALSE(fs::exists(pending));
    EXPECT_EQ(ReadFileBytes(home(kFiltersModuleName)), ReadFileBytes(QUORVIX_FILTERS_MODULE));

    // Only a rebuilt instance sees the newly installed file; the version check shows the process
    // now loads it.
    TFiltersDllProxy::ReleaseInstance();
    EXPECT_EQ(TFiltersDllProxy::Instance().ModuleVersion(), 2004032601u);
    TFiltersDllProxy::ReleaseInstance();
}

TEST(FiltersModuleInstall, AFailedCopyLeavesThePendingModuleForTheNextStart)
{
    TTempHome home;
    std::string pending = home(std::string(kUpdatesFolder) + kFiltersModuleName);
    WriteFileBytes(pending, "new module");
    // A folder where the module should be cannot be replaced by a file.
    fs::create_directories(home(std::string(kFiltersModuleName) + "/x"));
    EXPECT_FALSE(TFiltersDllProxy::InstallPendingModule());
    // The waiting file must survive a failed install so that the next start can try again.
    EXPECT_EQ(ReadFileBytes(pending), "new module");
}

// A waiting module is run at the next start: it must pass the loader's test (and, when
// the update run left its signature beside it, the signature check) before it is copied,
// since the copy is ours and would pass whoever planted the file.
TEST(FiltersModuleInstall, AWaitingModuleAnotherUserCouldHavePlantedIsNotInstalled)
{
    ASSERT_GE(sodium_init(), 0);
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES], secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);
    char publicHex[sizeof publicKey * 2 + 1];
    sodium_bin2hex(publicHex, sizeof publicHex, publicKey, sizeof publicKey);
    const std::string module = ReadFileBytes(QUORVIX_FILTERS_MODULE);
    // Signs the given bytes with the test's secret key; a signature of other bytes must not verify
    // against the module.
    auto signatureOf = [&](const std::string& bytes) {
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                             secretKey);
        return std::string(reinterpret_cast<const char*>(signature), sizeof signature);
    };
    struct passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);

    const struct {
        const char* Plant;
        bool Installed;
        std::function<void(const std::string& waiting)> Do;
    } cases[] = {
        {"as the update run leaves it", true,
         [&](const std::string& waiting) { WriteFileBytes(waiting + ".sig", signatureOf(module)); }},
        {"placed by hand, unsigned", true, [](const std::string&) {}},
        {"Updates/ writable by others", false,
         [](const std::string& waiting) {
             fs::permissions(fs::path(waiting).parent_path(), fs::perms::others_write, fs::perm_options::add);
         }},
        {"the module writable by its group", false,
         [](const std::string& waiting) {
             fs::permissions(waiting, fs::perms::group_write, fs::perm_options::add);
         }},
        // Only the superuser can give a file away (the case is left out for others).
        {"owned by another user", false,
         [&](const std::string& waiting) {
             ASSERT_EQ(chown(waiting.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
         }},
        {"a signature of other bytes", false,
         [&](const std::string& waiting) { WriteFileBytes(waiting + ".sig", signatureOf("other bytes")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Plant);
        // Giving a file to another user needs the superuser, so the case is skipped for any other
        // effective user.
        if (std::string(c.Plant) == "owned by another user" && geteuid() != 0)
            continue;
        TTempHome home;
        // The public key is stored in the fresh home's settings, so a .sig beside the module is
        // verified. A waiting file with no .sig is still installed, per the second case.
        TSettings().SetUpdatePublicKey(publicHex);
        const std::string waiting = home(std::string(kUpdatesFolder) + kFiltersModuleName);
        WriteFileBytes(waiting, module);
        // The mode is reset to owner rwx with read for group and others, so only the case's own
        // change adds a writable bit or a new owner.
        fs::permissions(waiting, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
        WriteFileBytes(home(kFiltersModuleName), "old module");
        c.Do(waiting);

        EXPECT_EQ(TFiltersDllProxy::InstallPendingModule(), c.Installed);
        EXPECT_EQ(ReadFileBytes(home(kFiltersModuleName)), c.Installed ? module : "old module");
        EXPECT_EQ(fs::exists(waiting), !c.Installed);
        if (c.Installed) {
            // On install the signature file goes with the module, so no stale .sig is left in
            // Updates.
            EXPECT_FALSE(fs::exists(waiting + ".sig"));
        }
        // Removes the others-write bit that the third case adds to Updates before the next case
        // starts.
        fs::permissions(home(kUpdatesFolder), fs::perms::others_write, fs::perm_options::remove);
    }
}

TEST(FiltersModuleInstall, InitPlacesTheRuleModuleInTheHome)
{
    TTempHome scratch;
    std::string home = scratch("cli/");
    fs::create_directories(home);
    // init copies the built module into a home that has none.
    ASSERT_EQ(RunCli(home, {"init"}).ExitCode, 0);
    EXPECT_EQ(ReadFileBytes(home + kFiltersModuleName), ReadFileBytes(QUORVIX_FILTERS_MODULE));

    // A module already in the home (an installed update) stays.
    WriteFileBytes(home + kFiltersModuleName, "updated module");
    // A second init leaves a module already in the home in place, so an installed update is not
    // overwritten by the bundled one.
    ASSERT_EQ(RunCli(home, {"init"}).ExitCode, 0);
    EXPECT_EQ(ReadFileBytes(home + kFiltersModuleName), "updated module");
}
