/*
 * Tests the per-home instance lock. It covers the lock name built from the home folder, one holder
 * per home within a process, and the command-line tool refusing to run while the home is held. It
 * also checks that every spelling of a path to the same home leads to the same lock. Snapshot
 * records the whole tree with file contents, so a refused run can be shown to have written,
 * created or removed nothing.
 */
#include "platform/instance_lock.h"

#include "app/string_table.h"
#include "platform/codec.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

// Every path under the folder with the content of its files.
std::map<std::string, std::string> Snapshot(const std::string& folder)
{
    std::map<std::string, std::string> tree;
    // Folders map to a fixed marker, so an added empty folder also changes the snapshot.
    for (const auto& e : fs::recursive_directory_iterator(folder))
        tree[e.path().string()] = e.is_regular_file() ? ReadFileBytes(e.path().string()) : "<folder>";
    return tree;
}

} // namespace

TEST(InstanceLock, LockNameFollowsTheMutexRule)
{
    // Backslashes become forward slashes and the fixed name is appended to the folder.
    EXPECT_EQ(TInstanceLock::LockName("C:\\Program Files\\Q\\"), "C:/Program Files/Q/kdmquorvix");
    EXPECT_EQ(TInstanceLock::LockName("/home/u/.local/share/quorvix/"), "/home/u/.local/share/quorvix/kdmquorvix");

    const std::string folder300 = "/" + std::string(298, 'a') + "/";
    ASSERT_EQ(folder300.size(), 300u);
    const std::string full = folder300 + "kdmquorvix";
    // A name longer than 260 characters keeps only its last 260. Here 300 + 10 = 310 characters,
    // so the first 50 are dropped.
    EXPECT_EQ(TInstanceLock::LockName(folder300), full.substr(full.size() - 260));
    EXPECT_EQ(TInstanceLock::LockName(folder300).size(), 260u);

    const std::string folder250 = "/" + std::string(248, 'b') + "/";
    // 1 + 248 + 1 + 10 = 260 characters.
    EXPECT_EQ(TInstanceLock::LockName(folder250), folder250 + "kdmquorvix"); // exactly 260: kept whole
}

TEST(InstanceLock, OneHolderPerHome)
{
    TTempHome a, b;
    TInstanceLock first, second, other;
    ASSERT_TRUE(first.Acquire(a.Folder()));
    EXPECT_TRUE(first.Held());
    // A second lock object in the same process is refused while the first holds the home, and it
    // does not count as held.
    EXPECT_FALSE(second.Acquire(a.Folder()));
    EXPECT_FALSE(second.Held());
    EXPECT_TRUE(other.Acquire(b.Folder())); // another home is another instance
    first.Release();
    // After Release the same home can be taken by another object.
    EXPECT_TRUE(second.Acquire(a.Folder()));
}

TEST(InstanceLock, SecondProcessIsRefusedAndLeavesNoTrace)
{
    TTempHome home;
    WriteFileBytes(home("Updates/Filters.so"), "new module");
    TInstanceLock lock;
    ASSERT_TRUE(lock.Acquire(home.Folder()));
    const auto before = Snapshot(home.Folder());

    // The expected refusal is message 1367 formatted with the program name, converted from the
    // code page to UTF-8 and ended by a newline.
    const std::string refusal = CodePageToUtf8(FormatText(LoadMessageText(1367), {"Quorvix"})) + "\n";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"init"}, std::vector<std::string>{"settings", "set", "ShowHints", "0"}}) {
        TRunResult r = RunCli(home.Folder(), args);
        // Exit code 3 marks the refusal. A command that writes the home and one that changes a
        // setting must both stop before touching it, the Updates file included.
        EXPECT_EQ(r.ExitCode, 3) << args[0];
        EXPECT_EQ(r.Err, refusal) << args[0];
        EXPECT_EQ(r.Out, "") << args[0];
        EXPECT_EQ(Snapshot(home.Folder()), before) << args[0];
    }

    lock.Release();
    // Once released, the same command succeeds.
    EXPECT_EQ(RunCli(home.Folder(), {"init"}).ExitCode, 0);
}

// A link to the home or another spelling of it is the same home, and finds its lock.
TEST(InstanceLock, EverySpellingOfAHomeIsOneHome)
{
    TTempHome scratch;
    const std::string home = scratch("real/home/");
    fs::create_directories(home);
    fs::create_directory_symlink(home, scratch("link"));
    fs::create_directory_symlink(scratch("real"), scratch("parent-link"));
    TInstanceLock lock;
    ASSERT_TRUE(lock.Acquire(home));

    for (const std::string& spelling :
         {scratch("link/"), scratch("link"), scratch("real/home"), scratch("real/./home//"),
          scratch("real/home/Data/../"), scratch("parent-link/home/")}) {
        TInstanceLock other;
        // Trailing and doubled slashes and a dot step are all the held home. So are a .. step
        // through a Data folder that does not exist, and links to the home or to its parent.
        EXPECT_FALSE(other.Acquire(spelling)) << spelling;
        TRunResult r = RunCli(spelling, {"init"});
        EXPECT_EQ(r.ExitCode, 3) << spelling << r.Err;
    }
    // The home was created empty, so any file here would come from the refused starts.
    EXPECT_TRUE(fs::is_empty(home)) << "refused starts leave no trace";

    // A home not yet created is one home too, however it is reached.
    TInstanceLock future, futureByLink;
    // The new folder does not exist yet, so the lock must still resolve the .. step and the parent
    // link to reach one name.
    ASSERT_TRUE(future.Acquire(scratch("real/home/../new/")));
    EXPECT_FALSE(futureByLink.Acquire(scratch("parent-link/new/")));
}
