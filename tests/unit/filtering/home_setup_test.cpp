/*
 * Tests PrepareHome in a temporary home. A first run lays down the data files, complaint texts,
 * the attachments folder and the sounds, and it moves a filters module waiting in the updates
 * folder into the home. Later runs leave a home that is already set up unchanged, byte for byte.
 * They replace only files that have gone missing, and they report a first use again when the
 * accounts file is gone. The file also checks that each default event sound is a small WAV file,
 * and that a Data path which is a plain file raises ECannotOpenFile naming the accounts file.
 */
#include "filtering/home_setup.h"

#include "app/cannot_open_file.h"
#include "app/global_names.h"
#include "app/string_table.h"
#include "storage/general_account_properties.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

TEST(HomeSetUp, LaysDownANewHomeOnceAndKeepsWhatIsThere)
{
    TTempHome home;
    // Removing Data makes this a home that was never set up, so the first PrepareHome call must
    // report a first use.
    fs::remove_all(home("Data"));
    // A module left in the updates folder must end up in the home itself and must be gone from the
    // updates folder after the first call.
    WriteFileBytes(home(std::string(kUpdatesFolder) + kFiltersModuleName), "waiting module");

    // True means a first use: at this point the home has no accounts file.
    EXPECT_TRUE(PrepareHome()) << "the first use";
    for (const char* path : {"Data/Quorvix.ini", "Data/Accounts.dat", "Data/HtmlFormatMail.txt", "Data/Countries.dat",
                             "Data/Complaints/Standard error message.txt", "Data/Complaints/Standard user complaint.txt",
                             "Data/Complaints/Standard administrator complaint.txt", "Data/Mail/Attachments", "Sounds/New mail 1.wav",
                             "Sounds/Possible spam 1.wav", "Sounds/Spam 1.wav", "Sounds/Killed spam 1.wav",
                             "Sounds/Friend 1.wav"})
        EXPECT_TRUE(fs::exists(home(path))) << path;
    EXPECT_EQ(ReadFileBytes(home(kFiltersModuleName)), "waiting module");
    EXPECT_FALSE(fs::exists(home(std::string(kUpdatesFolder) + kFiltersModuleName)));

    // What the user changed stays; a set-up home is not written to.
    WriteFileBytes(home("Data/HtmlFormatMail.txt"), "<mine\r\n");
    WriteFileBytes(home("Data/Countries.dat"), "Version=1.0\r\nActionType=3\r\n\r\n");
    // The snapshot is taken after the user's edits, so the equality below shows that the second
    // call wrote nothing at all.
    const auto before = SnapshotFolder(home.Folder());
    EXPECT_FALSE(PrepareHome());
    EXPECT_EQ(SnapshotFolder(home.Folder()), before);

    // A file removed since is laid down again; the accounts file brings back the first use.
    fs::remove(home("Data/Accounts.dat"));
    fs::remove(home("Data/Complaints/Standard user complaint.txt"));
    // True again because Accounts.dat was removed; the missing complaint file is laid down in the
    // same run, while the edited mail template keeps its contents.
    EXPECT_TRUE(PrepareHome());
    EXPECT_TRUE(fs::exists(home("Data/Accounts.dat")));
    EXPECT_TRUE(fs::exists(home("Data/Complaints/Standard user complaint.txt")));
    EXPECT_EQ(ReadFileBytes(home("Data/HtmlFormatMail.txt")), "<mine\r\n");
}

// Every sound a new account plays is shipped: a short WAV file of its own.
TEST(HomeSetUp, EverySoundANewAccountPlaysIsShipped)
{
    TTempHome home;
    // Its return value does not matter here; the call only has to ship the sound files.
    PrepareHome();
    const TGeneralAccountProperties properties;
    for (int event = 0; event < kMailEventCount; ++event) {
        const std::string path = properties.SoundFile(event);
        const std::string bytes = ReadFileBytes(path);
        // A RIFF header: bytes 0 to 3 are "RIFF", bytes 4 to 7 hold the chunk size, and bytes 8 to
        // 15 are "WAVE" followed by the "fmt " chunk id.
        EXPECT_EQ(bytes.substr(0, 4), "RIFF") << path;
        EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ") << path;
        // Each sound must stay under 16 KiB, that is 16384 bytes.
        EXPECT_LT(bytes.size(), 16u * 1024) << path;
    }
}

TEST(HomeSetUp, AHomeThatCannotHoldFilesFailsWithThePathAndTheReason)
{
    TTempHome home;
    fs::remove_all(home("Data"));
    // A plain file where the Data folder belongs, so nothing under Data can be created.
    WriteFileBytes(home("Data"), "a file where the data folder belongs");
    try {
        PrepareHome();
        FAIL() << "no exception";
    } catch (const ECannotOpenFile& e) {
        // The error names the accounts file and carries the string-table text for a path part that
        // is not a folder.
        EXPECT_EQ(e.FileName(), home("Data/Accounts.dat"));
        EXPECT_EQ(e.Reason(), LoadNamedText("OpenFailedNotAFolder"));
    }
}
