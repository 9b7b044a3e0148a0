#include "app/open_with_retry.h"

#include "app/cannot_open_file.h"
#include "app/log.h"
#include "app/string_table.h"
#include "platform/codec.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Lowers the retry limit and records what reaches the fatal-error handler; both are
// put back afterwards.
class OpenWithRetryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SavedLimit = OpenRetryLimitMs();
        SetOpenRetryLimitMs(50);
        SetFatalErrorHandler([this](const std::string& text) { Events.push_back("fatal:" + text); });
    }
    void TearDown() override
    {
        SetOpenRetryLimitMs(SavedLimit);
        SetFatalErrorHandler(nullptr);
    }

    // Opens the file and records the outcome after the handler's.
    void Open(const std::string& name)
    {
        TFileStream stream;
        try {
            OpenWithRetry(stream, name, TFileStream::TMode::Append);
            Events.push_back("opened");
        } catch (const ECannotOpenFile& e) {
            Events.push_back(std::string("thrown:") + e.what());
        }
    }

    TTempHome Home;
    int SavedLimit = 0;
    std::vector<std::string> Events;
};

} // namespace

TEST_F(OpenWithRetryTest, MainThreadEndsWithTheFatalMessageThenThrows)
{
    const std::string name = Home("Missing/file.log");
    Open(name);
    ASSERT_EQ(Events.size(), 2u);
    EXPECT_EQ(Events[0], "fatal:" + LoadMessageText(1317));
    EXPECT_EQ(Events[1], "thrown:" + FormatText(LoadMessageText(1371), {name}));
    EXPECT_EQ(CodePageToUtf8(Events[1]), "thrown:无法打开文件 " + name);
}

TEST_F(OpenWithRetryTest, OtherThreadsOnlyThrow)
{
    const std::string name = Home("Missing/file.log");
    std::thread worker([&] { Open(name); });
    worker.join();
    EXPECT_EQ(Events, std::vector<std::string>{"thrown:" + FormatText(LoadMessageText(1371), {name})});
}

TEST_F(OpenWithRetryTest, AnOpenableFileOpensAtOnce)
{
    Open(Home("Data/fine.log"));
    EXPECT_EQ(Events, std::vector<std::string>{"opened"});
}

TEST_F(OpenWithRetryTest, LogThatCannotBeOpenedThrowsWithItsName)
{
    const std::string name = Home("Missing/TroubleShooting.log");
    try {
        TLog log(name);
        FAIL() << "no exception";
    } catch (const ECannotOpenFile& e) {
        EXPECT_EQ(e.FileName(), name);
    }
    EXPECT_EQ(Events, std::vector<std::string>{"fatal:" + LoadMessageText(1317)});
}
