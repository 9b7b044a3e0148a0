/*
 * Drives OpenWithRetry through failures that clear up and failures that last, and records in order
 * what reaches the fatal-error handler and what is thrown. The fixture lowers the retry limit and
 * installs a handler that appends to Events. Open then appends "opened" or the ECannotOpenFile
 * text after anything the handler added. TNoFreeDescriptor makes the failure that clears up: it
 * lowers the open-file limit so that no new file can be opened until it is destroyed, and tests
 * that use it are skipped under the address sanitizer. The expected texts come from the string
 * table through CannotOpen and CannotOpenBecause.
 */
#include "app/open_with_retry.h"

#include "app/cannot_open_file.h"
#include "app/log.h"
#include "app/string_table.h"
#include "platform/codec.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The process may open no more files while this lives: the failure another holder
// causes, which goes away when that holder lets go.
class TNoFreeDescriptor {
public:
    TNoFreeDescriptor()
    {
        getrlimit(RLIMIT_NOFILE, &Saved);
        // Opening /dev/null returns the lowest free descriptor number; closing it frees that
        // number again.
        int lowestFree = open("/dev/null", O_RDONLY);
        close(lowestFree);
        rlimit lowered = Saved;
        // A new descriptor always takes the lowest free number, which is now at or above the soft
        // limit, so every open fails. For example, with descriptors 0–4 in use, lowestFree is 5
        // and rlim_cur becomes 5. The hard limit is not changed.
        lowered.rlim_cur = static_cast<rlim_t>(lowestFree);
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    // Puts back exactly the limits read in the constructor.
    ~TNoFreeDescriptor() { setrlimit(RLIMIT_NOFILE, &Saved); }

private:
    rlimit Saved{};
};

// Lowers the retry limit and records what reaches the fatal-error handler; both are
// put back afterwards.
class OpenWithRetryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The limit is saved before it is lowered so that TearDown can restore it for the tests
        // that follow. 50 ms keeps the failing waits on the main thread short.
        SavedLimit = OpenRetryLimitMs();
        SetOpenRetryLimitMs(50);
        SetFatalErrorHandler([this](const std::string& text) { Events.push_back("fatal:" + text); });
    }
    void TearDown() override
    {
        SetOpenRetryLimitMs(SavedLimit);
        // A null handler detaches Events, which ends with the fixture.
        SetFatalErrorHandler(nullptr);
    }

    // Opens the file and records the outcome after the handler's; with descriptorsUsedUp
    // the process can open no more files while it tries.
    void Open(const std::string& name, TFileStream::TMode mode = TFileStream::TMode::Append,
              bool descriptorsUsedUp = false)
    {
        // The exception is kept and only looked at after the inner scope ends. Leaving the scope
        // destroys full first, which restores the limit, and then the stream.
        std::exception_ptr failure;
        {
            // The stream outlives the lowered limit: closing it wants the sanitizer's checks.
            TFileStream stream;
            // optional lowers the limit only when asked, and only after the stream object already
            // exists.
            std::optional<TNoFreeDescriptor> full;
            if (descriptorsUsedUp)
                full.emplace();
            try {
                OpenWithRetry(stream, name, mode);
            } catch (...) {
                // Looked at once files can be opened again: the sanitizer's checks need them.
                failure = std::current_exception();
            }
        }
        try {
            if (failure)
                std::rethrow_exception(failure);
            // Reached only when OpenWithRetry returned normally. Any exception other than
            // ECannotOpenFile leaves Open and fails the test.
            Events.push_back("opened");
        } catch (const ECannotOpenFile& e) {
            Events.push_back(std::string("thrown:") + e.what());
        }
    }

    TTempHome Home;
    int SavedLimit = 0;
    std::vector<std::string> Events;
};

std::string CannotOpen(const std::string& name)
{
    // Message 1371 with the file name put into its single place.
    return FormatText(LoadMessageText(1371), {name});
}

std::string CannotOpenBecause(const std::string& name, const char* reasonName)
{
    // A two-place text: the file name first, then the text for the named reason.
    return FormatText(LoadNamedText("CannotOpenFileBecause"), {name, LoadNamedText(reasonName)});
}

} // namespace

TEST_F(OpenWithRetryTest, MainThreadEndsWithTheFatalMessageThenThrows)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' own checks need the descriptors this test uses up";
#endif
    const std::string name = Home("Data/file.log");
    Open(name, TFileStream::TMode::Append, true);
    // On the main thread the handler gets message 1317 before the throw. The thrown text is the
    // plain cannot-open form, without a reason.
    ASSERT_EQ(Events.size(), 2u);
    EXPECT_EQ(Events[0], "fatal:" + LoadMessageText(1317));
    EXPECT_EQ(Events[1], "thrown:" + CannotOpen(name));
    EXPECT_EQ(CodePageToUtf8(Events[1]), "thrown:无法打开文件 " + name);
}

TEST_F(OpenWithRetryTest, OtherThreadsOnlyThrow)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' own checks need the descriptors this test uses up";
#endif
    const std::string name = Home("Data/file.log");
    std::thread worker([&] { Open(name, TFileStream::TMode::Append, true); });
    worker.join();
    // The worker is joined before the check, so Events is complete. It holds only the thrown text,
    // so the handler was not called from this thread.
    EXPECT_EQ(Events, std::vector<std::string>{"thrown:" + CannotOpen(name)});
}

TEST_F(OpenWithRetryTest, AnOpenableFileOpensAtOnce)
{
    Open(Home("Data/fine.log"));
    EXPECT_EQ(Events, std::vector<std::string>{"opened"});
}

TEST_F(OpenWithRetryTest, AFileFreedWhileWaitingIsOpened)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' own checks need the descriptors this test uses up";
#endif
    // 60 s is far more than the roughly 100 ms the holder keeps the limit lowered, so the open has
    // to succeed by retrying rather than by running out of time.
    SetOpenRetryLimitMs(60000);
    std::atomic<bool> usedUp{false};
    // Started before the descriptors are used up: starting a thread wants some.
    std::thread holder([&] {
        TNoFreeDescriptor full;
        usedUp = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    // Waits until the limit is lowered, so that Open starts while no file can be opened. The
    // holder restores the limit when its TNoFreeDescriptor is destroyed at the end of the thread.
    while (!usedUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Open(Home("Data/file.log"));
    holder.join();
    EXPECT_EQ(Events, std::vector<std::string>{"opened"});
}

// No wait can cure these: they fail at once with the path and the reason, on every
// thread, and without the fatal message (whose advice is about open files).
TEST_F(OpenWithRetryTest, LastingFailuresAreNotRetried)
{
    // With a two-minute limit, finishing each case in under 30 seconds shows that these failures
    // are not retried until the limit runs out.
    SetOpenRetryLimitMs(120000);
    WriteFileBytes(Home("plain"), "x");
    fs::create_directories(Home("Data/folder.log"));
    struct Case {
        std::string Name;
        TFileStream::TMode Mode;
        const char* Reason;
    };
    // Each reason name picks the expected text for one kind of failure: a missing parent folder in
    // every mode, a parent that is a plain file, a target that is a folder, and a 300-character
    // name.
    const Case cases[] = {
        {Home("Missing/file.log"), TFileStream::TMode::Append, "OpenFailedNoFolder"},
        {Home("Missing/Accounts.dat"), TFileStream::TMode::ReadWrite, "OpenFailedNoFolder"},
        {Home("Missing/Deeper/Accounts.tmp"), TFileStream::TMode::CreateTruncate, "OpenFailedNoFolder"},
        {Home("plain/Accounts.dat"), TFileStream::TMode::ReadWrite, "OpenFailedNotAFolder"},
        {Home("Data/folder.log"), TFileStream::TMode::Append, "OpenFailedIsAFolder"},
        {Home(std::string(300, 'n')), TFileStream::TMode::CreateTruncate, "OpenFailedNameTooLong"},
    };
    for (const Case& c : cases) {
        for (bool onMainThread : {true, false}) {
            Events.clear();
            const auto start = std::chrono::steady_clock::now();
            if (onMainThread)
                Open(c.Name, c.Mode);
            else
                std::thread([&] { Open(c.Name, c.Mode); }).join();
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << c.Name;
            EXPECT_EQ(Events, std::vector<std::string>{"thrown:" + CannotOpenBecause(c.Name, c.Reason)})
                << c.Name << (onMainThread ? " on the main thread" : " on another thread");
        }
    }
    EXPECT_EQ(CodePageToUtf8(CannotOpenBecause("/h/x", "OpenFailedNoFolder")), "无法打开文件 /h/x：所在的文件夹不存在");
}

TEST_F(OpenWithRetryTest, AnUnwritableFolderIsNotRetried)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser may write anywhere";
    SetOpenRetryLimitMs(120000);
    fs::create_directories(Home("ReadOnly"));
    // The owner may list and enter the folder but may not write to it.
    fs::permissions(Home("ReadOnly"), fs::perms::owner_read | fs::perms::owner_exec);
    Open(Home("ReadOnly/new.log"));
    Open(Home("ReadOnly/Accounts.dat"), TFileStream::TMode::ReadWrite);
    // Full rights are restored before the expectations, so a failing check does not leave behind a
    // folder that cannot be written.
    fs::permissions(Home("ReadOnly"), fs::perms::owner_all);
    // Neither file exists, yet the reasons differ: creating in Append mode gives
    // OpenFailedNoAccess, and ReadWrite gives OpenFailedFolderNotWritable.
    EXPECT_EQ(Events, (std::vector<std::string>{
                          "thrown:" + CannotOpenBecause(Home("ReadOnly/new.log"), "OpenFailedNoAccess"),
                          "thrown:" + CannotOpenBecause(Home("ReadOnly/Accounts.dat"), "OpenFailedFolderNotWritable"),
                      }));
}

TEST_F(OpenWithRetryTest, LogThatCannotBeOpenedThrowsWithItsName)
{
    const std::string name = Home("Missing/TroubleShooting.log");
    try {
        TLog log(name);
        FAIL() << "no exception";
    } catch (const ECannotOpenFile& e) {
        EXPECT_EQ(e.FileName(), name);
        EXPECT_EQ(e.Reason(), LoadNamedText("OpenFailedNoFolder"));
    }
    EXPECT_TRUE(Events.empty());
}
