// UIDLs a server should not send: two messages under one UIDL, and one longer than a
// UIDL record holds.
#include "app/global_names.h"
#include "test_server.h"

#include "support/cli_output.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The scripted server holds three messages under the UIDLs "same", "same" and a 70000-character
// one. Three checks in a row must each report the shared UIDL exactly once and store two messages.
// After the first check, the UIDL file must keep the same size.
TEST(CheckUidls, ARepeatedUidlIsToldAtEveryCheckAndAnOverLongOneIsStoredOnce)
{
    TTempHome home;
    const std::string overLong(70000, 'u');
    WriteFileBytes(home("pop3.json"), "{\"user\": \"bob\", \"password\": \"secret\", \"messages\": [\"" +
                                          Pop3TestMessage("0001.eml") + "\", \"" + Pop3TestMessage("0002.eml") +
                                          "\", \"" + Pop3TestMessage("0027.eml") + "\"], \"uidls\": [\"same\", \"same\", \"" +
                                          overLong + "\"]}");
    const int port = FreePort();
    TTestServer server("pop3-scripted.sh", {std::to_string(port), home("pop3.json")});
    ASSERT_TRUE(server.Started()) << server.Output();
    // Every CLI call runs against the temporary home; input is fed on stdin, which account add
    // reads the password from.
    auto cli = [&](const std::vector<std::string>& args, const std::string& input = "") {
        return RunCli(home.Folder(), args, input);
    };
    ASSERT_EQ(cli({"init"}).ExitCode, 0);
    ASSERT_EQ(cli({"account", "add", "--name", "Work", "--host", "127.0.0.1", "--port", std::to_string(port), "--user",
                   "bob", "--password-stdin", "--read-mode", "3"},
                  "secret\n")
                  .ExitCode,
              0);

    std::uintmax_t uidlFileSize = 0;
    for (int check = 1; check <= 3; ++check) {
        SCOPED_TRACE("check " + std::to_string(check));
        TRunResult run = cli({"check"});
        EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
        // Counts two-field rows whose account is Work and whose text carries the shared-UIDL
        // notice, so the notice repeated within one check fails as surely as a missing one.
        int told = 0;
        for (const auto& row : OutputRows(run.Out))
            if (row.size() == 2 && row[0] == "Work" && row[1].find("1 封邮件的Uidl与另一封邮件的相同") != std::string::npos)
                ++told;
        EXPECT_EQ(told, 1) << run.Out;
        // The first of the two, and the long one once.
        EXPECT_EQ(OutputRows(cli({"messages", "list"}).Out).size(), 2u);
        // Comparing this file's size with the previous check catches the over-long UIDL being
        // written again on each run.
        const std::uintmax_t size = std::filesystem::file_size(UidlFilePath(1));
        if (check > 1) {
            EXPECT_EQ(size, uidlFileSize);
        }
        uidlFileSize = size;
    }
}
