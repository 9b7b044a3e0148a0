// quorvix-cli run as a program: mail-programs detect.
#include "support/scoped_env.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

// A home, and a system whose mailto handler (as a stand-in xdg-mime reports it) is a
// mail program outside the program folder.
class MailProgramsCommandTest : public ::testing::Test {
protected:
    // SetUp builds a fake system. An xdg-mime script on PATH answers only the exact mailto query,
    // with mailer.desktop. A desktop file under XDG_DATA_HOME has an Exec line that quotes the
    // path of an empty mailer file outside the program folder.
    void SetUp() override
    {
        ASSERT_EQ(Run({"init"}).ExitCode, 0);
        std::filesystem::create_directories(System("bin"));
        std::filesystem::create_directories(System("share/applications"));
        std::filesystem::create_directories(System("opt/Mailer"));
        WriteFileBytes(System("bin/xdg-mime"), "#!/bin/sh\n[ \"$*\" = 'query default x-scheme-handler/mailto' ] && "
                                               "echo mailer.desktop\n");
        // The script must be executable to be run as the xdg-mime command.
        chmod(System("bin/xdg-mime").c_str(), 0755);
        WriteFileBytes(Mailer, "");
        WriteFileBytes(System("share/applications/mailer.desktop"),
                       "[Desktop Entry]\nName=Mailer\nExec=\"" + Mailer + "\" --compose %u\n");
    }
    TRunResult Run(const std::vector<std::string>& args) const { return RunCli(Home.Folder(), args); }

    TTempHome Home;
    TTempHome System;
    // Members are initialised in declaration order, so System must be declared before Mailer,
    // which takes its path from System.
    const std::string Mailer = System("opt/Mailer/mailer");
    // PATH is replaced by the fake bin folder and XDG_DATA_HOME by the fake share folder while the
    // fixture exists.
    TScopedEnv Path{"PATH", System("bin")};
    TScopedEnv DataHome{"XDG_DATA_HOME", System("share")};
};

} // namespace

// The usual programs sit in /usr/bin, which the test does not control: only the lines
// about the mailto handler's program are checked.
TEST_F(MailProgramsCommandTest, DetectsAddsAndSetsTheDefault)
{
    TRunResult detect = Run({"mail-programs", "detect"});
    EXPECT_EQ(detect.ExitCode, 0) << detect.Err;
    // rfind with start position 0 checks that the output begins with the mailto line and the found
    // line. Lines about programs in /usr/bin may follow.
    EXPECT_EQ(detect.Out.rfind("mailto\t" + Mailer + "\nfound\tMailer\t" + Mailer + "\n", 0), 0u) << detect.Out;
    // Without --add, nothing is added.
    EXPECT_EQ(detect.Out.find("added"), std::string::npos);

    TRunResult add = Run({"mail-programs", "detect", "--add", "--set-default"});
    EXPECT_EQ(add.ExitCode, 0) << add.Err;
    // With --add the program gets id 0, and --set-default then makes it the default.
    EXPECT_EQ(add.Out.rfind("mailto\t" + Mailer + "\nfound\tMailer\t" + Mailer + "\nadded\t0\tMailer\n", 0), 0u)
        << add.Out;
    EXPECT_NE(add.Out.find("\ndefault\t0\t" + Mailer + "\n"), std::string::npos) << add.Out;

    // On a second run the program is already known, so only the mailto line is printed.
    EXPECT_EQ(Run({"mail-programs", "detect", "--add", "--set-default"}).Out, "mailto\t" + Mailer + "\n");

    // PATH now names a folder that does not exist, so no xdg-mime script runs and no mailto
    // handler is found.
    TScopedEnv noHandler("PATH", System("nothing"));
    TRunResult cleared = Run({"mail-programs", "detect", "--set-default"});
    // The last 13 characters are exactly "default\tnone\n", so the default is cleared.
    EXPECT_EQ(cleared.Out.substr(cleared.Out.size() - 13), "default\tnone\n") << cleared.Out;
}

TEST_F(MailProgramsCommandTest, RefusesOtherUsage)
{
    // None of the refused usages may change any file in the home.
    const auto before = SnapshotFolder(Home.Folder());
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"mail-programs"}, {"mail-programs", "list"}, {"mail-programs", "detect", "--default"}}) {
        TRunResult result = Run(args);
        EXPECT_EQ(result.ExitCode, 2) << args.back();
        EXPECT_FALSE(result.Err.empty()) << args.back();
    }
    EXPECT_EQ(SnapshotFolder(Home.Folder()), before);
}
