// Complaint and error-message templates as files in the complaints folder.
#include "filtering/complaints_file.h"

#include "app/global_names.h"
#include "app/shipped_resource.h"
#include "platform/codec.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh temporary home. Folder ends in a separator because names are appended to
// it directly. Write returns the full path it wrote, so the result can go straight to Loaded or
// DescriptionOf.
class ComplaintsFileTest : public ::testing::Test {
protected:
    std::string Folder() const { return Home(kComplaintsFolder); }
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        WriteFileBytes(Folder() + name, bytes);
        return Folder() + name;
    }
    // Returns a template built from the path and then loaded, so each test sees only what Load
    // produced.
    TComplaintsFile Loaded(const std::string& path) const
    {
        TComplaintsFile file(path);
        file.Load();
        return file;
    }
    TTempHome Home;
};

} // namespace

// Keys match in any letter case and lines without a known key are skipped. The header ends at the
// first empty line.
TEST_F(ComplaintsFileTest, ReadsKeysInAnyOrderAndCaseUpToTheFirstEmptyLine)
{
    TComplaintsFile t = Loaded(Write("a.txt", "Version=1.0\r\n"
                                              "SUBJECT=Stop it\r\n"
                                              "some note the reader skips\r\n"
                                              "description=Mine=ours\r\n"
                                              "AppendSubject=Y\r\n"
                                              "IncludeHeaders=yes\r\n"
                                              "IncludeMessage=y\r\n"
                                              "Cc=boss@example.com\r\n"
                                              "From=\r\n"
                                              "\r\n"
                                              "Dear %REALNAME%,\r\n"
                                              "\r\n"
                                              "Subject=not a key here\r\n"));
    EXPECT_EQ(t.Subject, "Stop it");
    EXPECT_EQ(t.Description, "Mine=ours"); // the value runs from the first "="
    EXPECT_EQ(t.Cc, "boss@example.com");
    EXPECT_EQ(t.From, "");
    EXPECT_TRUE(t.AppendSubject);
    EXPECT_FALSE(t.IncludeHeaders); // only "y" is true
    EXPECT_TRUE(t.IncludeMessage);
    // Everything after the separator is text, even a line that looks like a key, and the final
    // line break is dropped.
    EXPECT_EQ(t.MessageText, "Dear %REALNAME%,\r\n\r\nSubject=not a key here");
}

TEST_F(ComplaintsFileTest, LoadingCases)
{
    // Without the separator line there is no message text.
    TComplaintsFile noSeparator = Loaded(Write("b.txt", "Description=d\r\nSubject=s\r\nBody text?\r\n"));
    // Header keys are still read, but with no empty line the body line counts as an unknown header
    // line.
    EXPECT_EQ(noSeparator.Subject, "s");
    EXPECT_EQ(noSeparator.MessageText, "");

    // A missing file or an empty path changes nothing.
    TComplaintsFile kept;
    kept.Subject = "kept";
    kept.Path = Folder() + "missing.txt";
    kept.Load();
    EXPECT_EQ(kept.Subject, "kept");
    kept.Path.clear();
    kept.Load();
    EXPECT_EQ(kept.Subject, "kept");

    // Loading resets what the file does not set.
    TComplaintsFile reused(Write("c.txt", "Subject=only\n\nline 1\nline 2\n"));
    // Load clears every field first, so a stale Description or flag does not survive a file that
    // leaves it out.
    reused.Description = "stale";
    reused.AppendSubject = true;
    reused.Load();
    EXPECT_EQ(reused.Description, "");
    EXPECT_FALSE(reused.AppendSubject);
    EXPECT_EQ(reused.MessageText, "line 1\r\nline 2"); // LF-only files read the same

    // DescriptionOf reads just the description and gives an empty string for a missing file.
    EXPECT_EQ(TComplaintsFile::DescriptionOf(Write("d.txt", "Description=Named\r\n\r\n")), "Named");
    EXPECT_EQ(TComplaintsFile::DescriptionOf(Folder() + "none.txt"), "");
}

TEST_F(ComplaintsFileTest, SavesTheTenLineLayoutAndReadsItBack)
{
    TComplaintsFile t;
    t.Description = Utf8ToCodePage("投诉");
    t.Subject = "Spam";
    t.From = "%EMAIL%";
    t.Cc = "x@example.com";
    t.AppendSubject = true;
    t.IncludeMessage = true;
    t.MessageText = "Line 1\r\n\r\nLine 3\r\n";
    ASSERT_TRUE(t.Save());
    // A template with no path is named after its description plus ".txt" inside the complaints
    // folder. The description here is in the code page, not UTF-8.
    EXPECT_EQ(t.Path, Folder() + t.Description + ".txt");
    // The file holds Version, then Description, Subject, From and Cc, then the three flags as y or
    // n, then an empty line. MessageText follows with one more CRLF, which Load strips again so
    // the text round-trips unchanged.
    EXPECT_EQ(ReadFileBytes(t.Path), "Version=1.0\r\nDescription=" + t.Description +
                                         "\r\nSubject=Spam\r\nFrom=%EMAIL%\r\nCc=x@example.com\r\n"
                                         "AppendSubject=y\r\nIncludeHeaders=n\r\nIncludeMessage=y\r\n\r\n"
                                         "Line 1\r\n\r\nLine 3\r\n\r\n");
    TComplaintsFile back = Loaded(t.Path);
    EXPECT_EQ(back.Description, t.Description);
    EXPECT_EQ(back.From, t.From);
    EXPECT_EQ(back.Cc, t.Cc);
    EXPECT_TRUE(back.AppendSubject);
    EXPECT_FALSE(back.IncludeHeaders);
    EXPECT_EQ(back.MessageText, t.MessageText);

    // Saving again writes to the same file.
    back.Subject = "Changed";
    ASSERT_TRUE(back.Save());
    EXPECT_EQ(Loaded(t.Path).Subject, "Changed");
    // The second Save reused the existing path instead of taking a free name, so the folder still
    // lists one template.
    EXPECT_EQ(ComplaintsFileList().size(), 1u);
}

TEST_F(ComplaintsFileTest, NewTemplatesGetFreeNamesInsideTheFolder)
{
    // Mine.txt and Mine1.txt are taken, so the counter goes on to Mine2.
    Write("Mine.txt", "Description=Other\r\n\r\n");
    Write("Mine1.txt", "Description=Other\r\n\r\n");
    TComplaintsFile t;
    t.Description = "Mine";
    ASSERT_TRUE(t.Save());
    EXPECT_EQ(t.Path, Folder() + "Mine2.txt");

    // A description can never put the file elsewhere.
    TComplaintsFile escaping;
    // The file name is derived so that it stays directly in the folder, while Description keeps
    // the text as typed.
    escaping.Description = "../../evil";
    ASSERT_TRUE(escaping.Save());
    EXPECT_EQ(fs::path(escaping.Path).parent_path(), fs::path(Folder()).parent_path());
    EXPECT_EQ(escaping.Description, "../../evil");

    // The name is cut so that the path stays within 254 characters.
    TComplaintsFile longName;
    // With 300 characters the name is cut to give a 254-character path. A second template with the
    // same description finds that name taken and gets the counter 1 after the first 250 characters
    // of that path.
    longName.Description = std::string(300, 'x');
    ASSERT_TRUE(longName.Save());
    EXPECT_EQ(longName.Path.size(), 254u);
    TComplaintsFile longAgain;
    longAgain.Description = std::string(300, 'x');
    ASSERT_TRUE(longAgain.Save());
    EXPECT_EQ(longAgain.Path, longName.Path.substr(0, 250) + "1.txt");
}

TEST_F(ComplaintsFileTest, SavingIntoAMissingFolderLeavesTheTemplateWithoutAPath)
{
    // Save fails when the folder is gone and leaves Path empty, not pointing at a file that was
    // never written.
    fs::remove_all(Folder());
    TComplaintsFile t;
    t.Description = "Lost";
    EXPECT_FALSE(t.Save());
    EXPECT_EQ(t.Path, "");
}

TEST_F(ComplaintsFileTest, ExpandsThePlaceholders)
{
    TComplaintsFile t;
    // The arguments are server, address, real name, headers and body. Every %EMAIL% is replaced,
    // the user and domain names are the parts before and after "@", and unknown placeholders such
    // as %WHO% or a lone "%" stay as written.
    t.MessageText = "%EMAIL%%EMAIL% <%EMAILUSERNAME%> at <%EMAILDOMAINNAME%> via %POP3% by %REALNAME% %WHO% 100%";
    EXPECT_EQ(t.MessageTextFor("pop.example.com", "jo@example.com", "Jo", "H", "M"),
              "jo@example.com" "jo@example.com <jo> at <example.com> via pop.example.com by Jo %WHO% 100%");
    // An address without "@" gives empty user and domain parts, and an empty real name leaves two
    // spaces where it stood.
    EXPECT_EQ(t.MessageTextFor("p", "no-at-sign", "", "H", "M"), "no-at-signno-at-sign <> at <> via p by  %WHO% 100%");

    t.MessageText = "Sent %DATETIME%";
    // %DATETIME% becomes the current time in the mail date form, e.g. "Mon, 9 Sep 2002 11:34:43
    // +0100", so only its shape can be checked.
    EXPECT_TRUE(std::regex_match(t.MessageTextFor("p", "a@b.c", "", "", ""),
                                 std::regex("Sent [A-Z][a-z]{2}, \\d{1,2} [A-Z][a-z]{2} \\d{4} \\d\\d:\\d\\d:\\d\\d "
                                            "[+-]\\d{4}")));

    t.MessageText = "Text";
    t.IncludeHeaders = true;
    // Headers and body are each added after an empty line, headers first, and only when their flag
    // is set.
    EXPECT_EQ(t.MessageTextFor("p", "a@b.c", "", "Header: 1", "Body"), "Text\r\n\r\nHeader: 1");
    t.IncludeMessage = true;
    EXPECT_EQ(t.MessageTextFor("p", "a@b.c", "", "Header: 1", "Body"), "Text\r\n\r\nHeader: 1\r\n\r\nBody");
    t.IncludeHeaders = false;
    EXPECT_EQ(t.MessageTextFor("p", "a@b.c", "", "Header: 1", "Body"), "Text\r\n\r\nBody");
}

TEST_F(ComplaintsFileTest, SubjectAndSender)
{
    TComplaintsFile t;
    t.Subject = "Complaint";
    EXPECT_EQ(t.SubjectFor("Buy now"), "Complaint");
    t.AppendSubject = true;
    // With AppendSubject the original subject follows in parentheses.
    EXPECT_EQ(t.SubjectFor("Buy now"), "Complaint (Buy now)");

    // An empty From gives the address alone, or the quoted real name with the address in angle
    // brackets. A From template has its placeholders expanded instead.
    EXPECT_EQ(t.FromFor("pop.example.com", "jo@example.com", ""), "jo@example.com");
    EXPECT_EQ(t.FromFor("pop.example.com", "jo@example.com", "Jo Doe"), "\"Jo Doe\" <jo@example.com>");
    t.From = "postmaster@%EMAILDOMAINNAME%";
    EXPECT_EQ(t.FromFor("pop.example.com", "jo@example.com", "Jo Doe"), "postmaster@example.com");
}

TEST_F(ComplaintsFileTest, ListsTheTextFilesOfTheFolder)
{
    Write("One.txt", "Description=First\r\n\r\n");
    Write("Two.txt", "Subject=no description\r\n\r\n");
    Write("Notes.doc", "Description=Not a template\r\n\r\n");
    // Only regular files ending in ".txt" count, so the .doc file and the folder named Sub.txt are
    // left out. A template without a Description is listed with an empty one. The sort makes the
    // check independent of listing order.
    fs::create_directories(Folder() + "Sub.txt");
    std::vector<std::string> seen;
    for (const TComplaintsFileInfo& info : ComplaintsFileList())
        seen.push_back(fs::path(info.Path).filename().string() + "=" + info.Description);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"One.txt=First", "Two.txt="}));
}

TEST_F(ComplaintsFileTest, InitInstallsTheStandardTemplatesInTheCodePage)
{
    std::string home = Home("cli/");
    fs::create_directories(home);
    // RunCli runs the command-line program in this home. Its init writes the three standard
    // templates from the shipped resources.
    TRunResult r = RunCli(home, {"init"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    for (const char* name : {kStandardErrorMessageTemplate, kStandardUserComplaintTemplate,
                             kStandardAdminComplaintTemplate}) {
        std::string path = home + kComplaintsFolder + name;
        ASSERT_TRUE(fs::exists(path)) << name;
        std::string shipped(ShippedResource(std::string("Complaints/") + name));
        std::string bytes = ReadFileBytes(path);
        // The shipped text is UTF-8 with LF line ends, while the installed file is in the code
        // page with CRLF, so both sides are converted before the comparison.
        EXPECT_EQ(CodePageToUtf8(bytes), std::regex_replace(shipped, std::regex("\n"), "\r\n")) << name;
        EXPECT_NE(bytes.find("\r\n\r\n"), std::string::npos) << name;
        TComplaintsFile t = Loaded(path);
        EXPECT_FALSE(t.Description.empty()) << name;
        EXPECT_FALSE(t.Subject.empty()) << name;
        EXPECT_TRUE(t.IncludeHeaders) << name;
        EXPECT_NE(t.MessageText.find("%EMAIL%"), std::string::npos) << name;
    }
    // A template the user changed is kept by the next init.
    std::string user = home + kComplaintsFolder + kStandardUserComplaintTemplate;
    WriteFileBytes(user, "Description=Mine\r\n\r\n");
    ASSERT_EQ(RunCli(home, {"init"}).ExitCode, 0);
    EXPECT_EQ(ReadFileBytes(user), "Description=Mine\r\n\r\n");
}
