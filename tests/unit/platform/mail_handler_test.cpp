/*
 * Tests how the default mail program is found on a desktop. xdg-mime names the desktop entry that
 * handles mailto, that entry is looked up in the XDG data folders, and the program is taken from
 * its Exec line. WriteProgram writes an executable shell script, creating its folders first. Each
 * test points PATH and the XDG variables at temporary folders through scoped overrides.
 */
#include "platform/mail_handler.h"

#include "support/scoped_env.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

void WriteProgram(const std::string& path, const std::string& script)
{
    fs::create_directories(fs::path(path).parent_path());
    WriteFileBytes(path, script);
    // 0755 makes the script executable; the PATH lookup below rejects files that are not, as the
    // not-executable case shows.
    chmod(path.c_str(), 0755);
}

} // namespace

// The program of an Exec line: the first argument after the value's escapes and the
// argument quoting are undone; a bare name found on PATH.
TEST(MailHandler, ProgramOfTheDesktopEntryCommand)
{
    TTempHome temp;
    WriteProgram(temp("bin/mailer"), "#!/bin/sh\n");
    WriteFileBytes(temp("bin/not-executable"), "");
    // The first PATH folder holds nothing, so the search must go on to bin.
    TScopedEnv path("PATH", temp("empty") + ":" + temp("bin"));
    // Expected results: quoted arguments keep their spaces. Inside quotes the value's doubled
    // backslash becomes one backslash, which then escapes the quote. The \s escape is a space, but
    // unquoted it splits the argument. A bare name counts only when an executable file of that
    // name is on PATH. An Exec key in another group and a localised Exec key are ignored.
    struct {
        const char* Entry;
        std::string Program;
    } cases[] = {
        {"[Desktop Entry]\nName=Mail\nExec=/opt/mail/bin/mail-client -compose %u\n", "/opt/mail/bin/mail-client"},
        {"[Desktop Entry]\nExec = \"/opt/My Mail/client\" %u\n", "/opt/My Mail/client"},
        {"[Desktop Entry]\nExec=\"/opt/say \\\\\"hi\\\\\"/client\"\n", "/opt/say \"hi\"/client"},
        {"[Desktop Entry]\nExec=\"/opt/my\\sdir/client\" --x\n", "/opt/my dir/client"},
        {"[Desktop Entry]\nExec=/opt/my\\sdir/client\n", "/opt/my"},
        {"[Desktop Entry]\nExec=mailer %u\n", temp("bin/mailer")},
        {"[Desktop Entry]\nExec=not-executable %u\n", ""},
        {"[Desktop Entry]\nExec=nowhere-to-be-found %u\n", ""},
        {"[Desktop Entry]\nName=Mail\n[Desktop Action Compose]\nExec=/opt/mail/compose\n", ""},
        {"[Desktop Entry]\nExec[de]=/opt/mail/de\nExec=/opt/mail/all\n", "/opt/mail/all"},
    };
    for (const auto& c : cases) {
        WriteFileBytes(temp("entry.desktop"), c.Entry);
        EXPECT_EQ(DesktopEntryProgram(temp("entry.desktop")), c.Program) << c.Entry;
    }
    // A missing file yields an empty program, like an entry with no usable Exec line.
    EXPECT_EQ(DesktopEntryProgram(temp("missing.desktop")), "");
}

TEST(MailHandler, DesktopEntriesAreLookedUpInTheDataFolders)
{
    TTempHome temp;
    TScopedEnv dataHome("XDG_DATA_HOME", temp("home"));
    TScopedEnv dataDirs("XDG_DATA_DIRS", temp("local") + ":" + temp("system"));
    fs::create_directories(temp("local/applications"));
    fs::create_directories(temp("system/applications"));
    WriteFileBytes(temp("local/applications/a.desktop"), "[Desktop Entry]\n");
    WriteFileBytes(temp("system/applications/a.desktop"), "[Desktop Entry]\n");
    WriteFileBytes(temp("system/applications/b.desktop"), "[Desktop Entry]\n");
    WriteFileBytes(temp("system/c.desktop"), "[Desktop Entry]\n");

    // The first folder of XDG_DATA_DIRS whose applications folder holds the id wins over a later
    // one.
    EXPECT_EQ(FindDesktopEntry("a.desktop"), temp("local/applications/a.desktop"));
    EXPECT_EQ(FindDesktopEntry("b.desktop"), temp("system/applications/b.desktop"));
    // An id that climbs out of applications is refused, even though a file exists one level up.
    EXPECT_EQ(FindDesktopEntry("../c.desktop"), "");
    EXPECT_EQ(FindDesktopEntry("x.desktop"), "");
    EXPECT_EQ(FindDesktopEntry(""), "");
}

// xdg-mime is asked for the mailto handler; without it there is none.
TEST(MailHandler, MailtoHandlerThroughXdgMime)
{
    TTempHome temp;
    // The script prints the entry id only when called with exactly the query for the default
    // mailto handler.
    WriteProgram(temp("bin/xdg-mime"),
                 "#!/bin/sh\n[ \"$*\" = 'query default x-scheme-handler/mailto' ] && echo 'mailer.desktop'\n");
    WriteProgram(temp("opt/mailer/mailer"), "#!/bin/sh\n");
    fs::create_directories(temp("share/applications"));
    WriteFileBytes(temp("share/applications/mailer.desktop"),
                   "[Desktop Entry]\nExec=" + temp("opt/mailer/mailer") + " %u\n");
    // The entry is found in the applications folder under XDG_DATA_HOME.
    TScopedEnv dataHome("XDG_DATA_HOME", temp("share"));
    {
        TScopedEnv path("PATH", temp("bin"));
        EXPECT_EQ(DefaultMailtoDesktopId(), "mailer.desktop");
        // The program comes from the entry's Exec line, with the %u field dropped.
        EXPECT_EQ(MailtoHandlerProgram(), temp("opt/mailer/mailer"));
    }
    // With no xdg-mime on PATH, both the id and the program are empty.
    TScopedEnv path("PATH", temp("nothing"));
    EXPECT_EQ(DefaultMailtoDesktopId(), "");
    EXPECT_EQ(MailtoHandlerProgram(), "");
}
