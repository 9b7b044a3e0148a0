// The open protocols of the inbox and UIDL files across accounts: a rebuild of either
// opens the other, and two threads rebuilding one of each for two accounts must not
// wait on each other.
#include "storage/inbox_file.h"
#include "storage/uidl_file.h"

#include "app/global_names.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr auto kBound = std::chrono::seconds(60);

// An inbox with count messages u0, u1, ... and a UIDL file with their UIDLs plus
// "gone" (no message of its own), both closed cleanly.
void MakeAccount(std::int32_t account, int count)
{
    TInboxFile inbox(account);
    TUidlFile uidls(account);
    const std::string padding(1000, 'h');
    for (int i = 0; i < count; ++i) {
        TMessageRecord m;
        m.SetUidl("u" + std::to_string(i));
        m.SetHeaderText("Subject: message " + std::to_string(i) + "\r\nX-Padding: " + padding);
        m.AddTextPart({0, 0, "Content-Type: text/plain", "text " + std::to_string(i)});
        inbox.Append(m);
        TUidlRecord r;
        r.SetUidl(m.Uidl());
        uidls.Append(r);
    }
    TUidlRecord gone;
    gone.SetUidl("gone");
    uidls.Append(gone);
}

// Byte 20 := 0: the file was not closed after its last use.
void LeaveOpen(const std::string& path)
{
    std::string bytes = ReadFileBytes(path);
    ASSERT_GT(bytes.size(), 20u);
    bytes[20] = 0;
    WriteFileBytes(path, bytes);
}

std::vector<std::string> UidlsOf(TUidlFile& file)
{
    std::vector<std::string> uidls;
    TUidlRecord r;
    file.First();
    while (!file.AtEnd()) {
        file.ReadNext(r);
        if (file.Stream.Good() && r.IsValid())
            uidls.push_back(r.Uidl);
        file.GoToNext();
    }
    file.EndScan();
    return uidls;
}

// Waits for the thread's result within the bound. A thread that does not end is
// stuck for good (it waits on a lock): the test ends the process as failed rather
// than leave it hanging, and rather than let later tests wait on the same locks.
void Finish(std::thread& thread, std::future<void>& done, const char* what)
{
    if (done.wait_for(kBound) != std::future_status::ready) {
        std::fprintf(stderr, "FAILED: %s did not end within %lld s: the open protocols wait on each other\n", what,
                     static_cast<long long>(kBound.count()));
        std::fflush(stderr);
        std::_Exit(1);
    }
    thread.join();
    done.get();
}

} // namespace

TEST(MailFilesLockTest, InboxAndUidlRebuildsOfTwoAccountsOnTwoThreadsBothEnd)
{
    TTempHome home;
    // Account 2's inbox is large, so that its rebuild runs long enough for the other
    // thread to start its UIDL rebuild meanwhile.
    MakeAccount(1, 20);
    MakeAccount(2, 3000);
    const std::string inbox2 = InboxFilePath(2), uidl1 = UidlFilePath(1);
    const std::string inbox2Temporary = fs::path(inbox2).replace_extension(".tmp").string();
    LeaveOpen(inbox2);
    LeaveOpen(uidl1);

    // Thread A opens account 2's inbox: its first opener rebuilds it, then forces the
    // rebuild of account 2's UIDL file. Thread B opens account 1's UIDL file once A is
    // inside its rebuild (its temporary file exists): its rebuild opens account 1's
    // inbox.
    std::promise<void> aDone, bDone;
    std::future<void> aFuture = aDone.get_future(), bFuture = bDone.get_future();
    std::thread a([&aDone] {
        try {
            TInboxFile inbox(2);
            aDone.set_value();
        } catch (...) {
            aDone.set_exception(std::current_exception());
        }
    });
    std::thread b([&bDone, &inbox2Temporary] {
        try {
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!fs::exists(inbox2Temporary) && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            TUidlFile uidl(1);
            bDone.set_value();
        } catch (...) {
            bDone.set_exception(std::current_exception());
        }
    });
    Finish(a, aFuture, "the inbox rebuild of account 2");
    Finish(b, bFuture, "the UIDL rebuild of account 1");

    // Both rebuilds did their work: account 2's inbox was recounted and its UIDL file
    // pruned after it; account 1's UIDL file was pruned against its inbox.
    TInboxFile inbox(2);
    TFolderCounts totals{}, unread{};
    inbox.ReadFolderCounts(totals, unread);
    EXPECT_EQ(totals, (TFolderCounts{3000, 0, 0}));
    TUidlFile uidls1(1), uidls2(2);
    std::vector<std::string> expected1;
    for (int i = 0; i < 20; ++i)
        expected1.push_back("u" + std::to_string(i));
    EXPECT_EQ(UidlsOf(uidls1), expected1);
    std::vector<std::string> kept2 = UidlsOf(uidls2);
    EXPECT_EQ(kept2.size(), 3000u);
    EXPECT_EQ(std::find(kept2.begin(), kept2.end(), "gone"), kept2.end());
    EXPECT_FALSE(fs::exists(inbox2Temporary));
}
