// The check killed (SIGKILL, injected by strace at a chosen write to a file of the home)
// at the points where a crash used to make the next check repeat work: right after the
// server deleted a killed message, right after its complaint went out, between a stored
// record and its UIDL entry, and in the middle of the rebuild that follows. After one more
// check every message is stored exactly once, no complaint went out twice, the killed
// folder holds the one killed message, and the good message is still on the server.
#include "app/global_names.h"
#include "storage/inbox_file.h"
#include "storage/message_record.h"
#include "storage/uidl_file.h"
#include "test_server.h"

#include "support/cli_output.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const char kUser[] = "bob";
const char kPassword[] = "secret";
const char kKilledUidl[] = "uid-2"; // 0027.eml, named by the complain-and-kill rule

int ComplaintsReceived(const TTestServer& smtp)
{
    int count = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(smtp.Folder() + "mail", ec))
        count += entry.path().extension() == ".eml";
    return count;
}

class TCrashSetUp {
public:
    TCrashSetUp()
    {
        WriteFileBytes(Home("pop3.json"), std::string("{\"user\": \"") + kUser + "\", \"password\": \"" + kPassword +
                                              "\", \"messages\": [\"" + Pop3TestMessage("0001.eml") + "\", \"" +
                                              Pop3TestMessage("0027.eml") + "\"]}");
        Pop3Port = FreePort();
        Pop3 = std::make_unique<TTestServer>("pop3-scripted.sh",
                                             std::vector<std::string>{std::to_string(Pop3Port), Home("pop3.json")});
        const int smtpPort = FreePort();
        Smtp = std::make_unique<TTestServer>("smtp-aiosmtpd.sh", std::vector<std::string>{std::to_string(smtpPort)});
        // Complaints to the sender and to abuse@ of its domain: two mails per kill.
        Ready = Pop3->Started() && Smtp->Started() && Cli({"init"}).ExitCode == 0 &&
                Cli({"account", "add", "--name", "Work", "--host", "127.0.0.1", "--port", std::to_string(Pop3Port),
                     "--user", kUser, "--password-stdin", "--timeout", "20", "--read-mode", "3", "--email",
                     "me@example.com", "--smtp-host", "127.0.0.1", "--smtp-port", std::to_string(smtpPort),
                     "--no-smtp-auth"},
                    std::string(kPassword) + "\n").ExitCode == 0 &&
                Cli({"filters", "add", "--type", "4", "--field", "From", "--condition", "1", "--value",
                     "jbshvnthwigaf", "--action", "4", "--recipients", "5"}).ExitCode == 0;
        // Made before the check, so that only its own work writes to them.
        TInboxFile inbox(1);
        TUidlFile uidls(1);
    }

    TRunResult Cli(const std::vector<std::string>& args, const std::string& input = "") const
    {
        return RunCli(Home.Folder(), args, input);
    }

    // "check" under strace, tracing the writes to these files; with killAt the process
    // dies at that write (counted over all of them).
    TRunResult TracedCheck(const std::vector<std::string>& files, int killAt,
                           const std::string& trace = "/dev/null") const
    {
        std::vector<std::string> args = {"-f", "-qq", "-y", "-o", trace, "-e", "trace=write"};
        if (killAt > 0)
            args.insert(args.end(), {"-e", "inject=write:signal=SIGKILL:when=" + std::to_string(killAt)});
        for (const std::string& file : files)
            args.insert(args.end(), {"-P", file});
        args.insert(args.end(), {QUORVIX_CLI, "--home", Home.Folder(), "check"});
        return RunProgram("/usr/bin/strace", args);
    }

    std::vector<std::string> OnServer() const { return Pop3ServerUidls(Pop3Port, kUser, kPassword); }

    // UIDL -> folders of its live records, from `messages list`.
    std::map<std::string, std::vector<std::string>> Stored() const
    {
        std::map<std::string, std::vector<std::string>> stored;
        for (const auto& row : OutputRows(Cli({"messages", "list"}).Out))
            if (row.size() >= 6)
                stored[row[5]].push_back(row[2]);
        return stored;
    }

    TTempHome Home;
    std::unique_ptr<TTestServer> Pop3;
    std::unique_ptr<TTestServer> Smtp;
    int Pop3Port = 0;
    bool Ready = false;
};

struct TWrite {
    std::string Thread;
    char File; // 'I' inbox, 'U' UIDL file
};

// The writes of a clean check to the inbox and UIDL files, in order.
std::vector<TWrite> WriteOrder()
{
    TCrashSetUp clean;
    EXPECT_TRUE(clean.Ready);
    const std::string trace = clean.Home("trace.log");
    TRunResult run = clean.TracedCheck({InboxFilePath(1), UidlFilePath(1)}, 0, trace);
    EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    std::vector<TWrite> order;
    std::ifstream log(trace);
    for (std::string line; std::getline(log, line);)
        if (line.find(" write(") != std::string::npos)
            order.push_back({line.substr(0, line.find(' ')),
                             line.find("Uidl1.dat>") != std::string::npos ? 'U' : 'I'});
    return order;
}

// strace counts the writes of each thread on its own: the number of the write at index
// among its thread's writes to its file. The other threads must not reach that number
// before it, or they would be stopped first.
int KillAtFor(const std::vector<TWrite>& order, std::size_t index)
{
    std::map<std::string, int> counts;
    for (std::size_t i = 0; i <= index; ++i)
        if (order[i].File == order[index].File)
            ++counts[order[i].Thread];
    const int number = counts[order[index].Thread];
    for (const auto& [thread, count] : counts)
        if (thread != order[index].Thread && count >= number)
            return -1;
    return number;
}

// The index of the n-th write (from 1) at or after from that matches.
std::size_t Find(const std::vector<TWrite>& order, std::size_t from, int n, const std::function<bool(const TWrite&)>& match)
{
    for (std::size_t i = from; i < order.size(); ++i)
        if (match(order[i]) && --n == 0)
            return i;
    return order.size();
}

void ExpectEachOnceAndNoRepeatedComplaint(const TCrashSetUp& setUp, int complaintsBefore, bool killedStored)
{
    const auto stored = setUp.Stored();
    EXPECT_EQ(stored, (std::map<std::string, std::vector<std::string>>{{"uid-1", {"0"}}, {kKilledUidl, {"2"}}}));
    EXPECT_EQ(setUp.OnServer(), std::vector<std::string>{"uid-1"});
    // Sent once, or not at all when the crash fell between the stored record and the
    // sending: a complaint is never sent twice.
    const int complaints = ComplaintsReceived(*setUp.Smtp);
    if (complaintsBefore > 0 || !killedStored)
        EXPECT_EQ(complaints, 2);
    else
        EXPECT_EQ(complaints, 0);
    // The killed record says whether its complaint went out, however late the crash came.
    for (const auto& row : OutputRows(setUp.Cli({"messages", "list"}).Out))
        if (row.size() >= 6 && row[5] == kKilledUidl) {
            EXPECT_EQ((std::stoi(row[3]) & kComplaintSentFlag) != 0, complaints > 0) << "flags " << row[3];
        }
    TInboxFile inbox(1);
    TFolderCounts totals{}, unread{};
    inbox.ReadFolderCounts(totals, unread);
    EXPECT_EQ(totals[kInboxFolder], 1);
    EXPECT_EQ(totals[kKilledFolder], 1);
}

// The crash points in a clean check's writes. Records go to the inbox from the main
// thread, UIDL entries from the check thread (which also opens and closes the inbox).
struct TCrashPoints {
    std::size_t KilledRecord, KilledUidl, ComplaintFlag, GoodUidl;
};

TCrashPoints CrashPoints(const std::vector<TWrite>& order)
{
    const std::string checkThread = order.empty() ? "" : order.front().Thread; // the inbox's open flag
    auto byMain = [&](const TWrite& w) { return w.File == 'I' && w.Thread != checkThread; };
    auto toUidl = [](const TWrite& w) { return w.File == 'U'; };
    TCrashPoints points{};
    // The second write of the killed record: it is not whole yet.
    points.KilledRecord = Find(order, 0, 2, byMain);
    // The first write of its UIDL entry (after the UIDL file's open flag).
    points.KilledUidl = Find(order, 0, 2, toUidl);
    // The first record write after that entry: the complaint-sent flag.
    points.ComplaintFlag = Find(order, points.KilledUidl, 1, byMain);
    // The first UIDL write after the good record.
    points.GoodUidl = Find(order, points.ComplaintFlag, 1, toUidl);
    return points;
}

} // namespace

TEST(CheckCrash, KilledAtEachCrashPointThenOneCheckDoesEverythingOnce)
{
    const std::vector<TWrite> order = WriteOrder();
    const TCrashPoints found = CrashPoints(order);
    const struct {
        const char* Point;
        std::size_t Index;
    } points[] = {
        {"after the server deleted the killed message", found.KilledRecord},
        {"between the killed record and its UIDL", found.KilledUidl},
        {"after its complaint went out", found.ComplaintFlag},
        {"between the good record and its UIDL", found.GoodUidl},
    };
    for (const auto& point : points) {
        SCOPED_TRACE(std::string(point.Point) + ": write " + std::to_string(point.Index) + " of " +
                     std::to_string(order.size()));
        ASSERT_LT(point.Index, order.size());
        const int killAt = KillAtFor(order, point.Index);
        ASSERT_GT(killAt, 0);
        TCrashSetUp setUp;
        ASSERT_TRUE(setUp.Ready);
        const std::string file = order[point.Index].File == 'I' ? InboxFilePath(1) : UidlFilePath(1);
        TRunResult crashed = setUp.TracedCheck({file}, killAt);
        ASSERT_NE(crashed.ExitCode, 0) << "not killed: " << crashed.Out;
        const int complaintsBefore = ComplaintsReceived(*setUp.Smtp);
        const bool killedStored = setUp.Stored().count(kKilledUidl) > 0;

        TRunResult check = setUp.Cli({"check"});
        EXPECT_EQ(check.ExitCode, 0) << check.Out << check.Err;
        ExpectEachOnceAndNoRepeatedComplaint(setUp, complaintsBefore, killedStored);
        // Once more: nothing left to do.
        EXPECT_EQ(setUp.Cli({"check"}).ExitCode, 0);
        ExpectEachOnceAndNoRepeatedComplaint(setUp, complaintsBefore, killedStored);
    }
}

TEST(CheckCrash, KilledInTheMiddleOfARebuildTheFileStillListsEverything)
{
    const std::vector<TWrite> order = WriteOrder();
    const std::size_t afterComplaint = CrashPoints(order).ComplaintFlag;
    ASSERT_LT(afterComplaint, order.size());
    TCrashSetUp setUp;
    ASSERT_TRUE(setUp.Ready);
    ASSERT_NE(setUp.TracedCheck({InboxFilePath(1)}, KillAtFor(order, afterComplaint)).ExitCode, 0);

    // The next check opens the unclean inbox and rebuilds it into its temporary file,
    // which is written out in one go before it replaces the inbox.
    const std::string temporary = InboxFilePath(1).substr(0, InboxFilePath(1).size() - 4) + ".tmp";
    ASSERT_NE(setUp.TracedCheck({temporary}, 1).ExitCode, 0);
    EXPECT_EQ(setUp.Stored(), (std::map<std::string, std::vector<std::string>>{{kKilledUidl, {"2"}}}));

    EXPECT_EQ(setUp.Cli({"check"}).ExitCode, 0);
    ExpectEachOnceAndNoRepeatedComplaint(setUp, 2, true);
}

// QUIT commits the deletion of the killed message on the server: the inbox file that
// holds its record (and its complaint's flag) is forced to disk before QUIT goes out.
TEST(CheckCrash, TheRecordOfAKillIsOnDiskBeforeQuitCommitsIt)
{
    TCrashSetUp setUp;
    ASSERT_TRUE(setUp.Ready);
    const std::string trace = setUp.Home("syscalls.log");
    TRunResult run = RunProgram("/usr/bin/strace", {"-f", "-qq", "-yy", "-s", "64", "-o", trace, "-e",
                                                    "trace=fsync,fdatasync,write,sendto,sendmsg", QUORVIX_CLI,
                                                    "--home", setUp.Home.Folder(), "check"});
    ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    // The POP3 session's commands, told from the SMTP one's by the server's port.
    const std::string toPop3 = ":" + std::to_string(setUp.Pop3Port) + "]";
    std::vector<std::string> lines;
    std::ifstream log(trace);
    for (std::string line; std::getline(log, line);)
        lines.push_back(line);
    auto last = [&](const std::string& command) {
        for (std::size_t i = lines.size(); i-- > 0;)
            if (lines[i].find(toPop3) != std::string::npos && lines[i].find("\"" + command) != std::string::npos)
                return static_cast<long>(i);
        return -1L;
    };
    const long dele = last("DELE "), quit = last("QUIT\\r\\n");
    ASSERT_GE(dele, 0) << "no DELE in " << trace;
    ASSERT_GT(quit, dele);
    bool synced = false;
    for (long i = dele + 1; i < quit; ++i)
        synced = synced || ((lines[i].find("fsync(") != std::string::npos || lines[i].find("fdatasync(") != std::string::npos) &&
                            lines[i].find("Inbox1.dat") != std::string::npos);
    EXPECT_TRUE(synced) << "no fsync of the inbox between DELE and QUIT";
}
