#pragma once
#include <string>
#include <vector>

// One complaint or error-message template: a text file in Data/Complaints/ of key
// lines ("Key=value"), one empty line, then the message text, in the code page:
//   Version=1.0
//   Description=…
//   Subject=…
//   From=…            sender text, may be empty
//   Cc=…              copy recipients, may be empty
//   AppendSubject=y|n
//   IncludeHeaders=y|n
//   IncludeMessage=y|n
//   (empty line)
//   message text, lines joined by CR LF
// The from text and the message text may hold the placeholders %DATETIME%, %POP3%,
// %EMAIL%, %EMAILUSERNAME%, %EMAILDOMAINNAME% and %REALNAME%.
class TComplaintsFile {
public:
    TComplaintsFile() = default;
    explicit TComplaintsFile(const std::string& path);

    // Every text empty, every switch off (the path stays).
    void Reset();
    // Resets and reads the file at Path; nothing changes when Path is empty or missing.
    void Load();
    // Writes the template to Path; a template without a path first gets a new file in
    // the complaints folder named after its description. False when nothing was written.
    bool Save();

    // The "Description" of a template file; empty when absent or the file is missing.
    static std::string DescriptionOf(const std::string& path);

    // The texts of a complaint about a message, for the account it came to.
    std::string SubjectFor(const std::string& messageSubject) const;
    std::string FromFor(const std::string& pop3Host, const std::string& address,
                        const std::string& displayName) const;
    std::string MessageTextFor(const std::string& pop3Host, const std::string& address,
                               const std::string& displayName, const std::string& headerText,
                               const std::string& messageText) const;

    std::string Path; // empty for a template not saved yet
    std::string Description;
    std::string Subject;
    std::string From;
    std::string Cc;
    bool AppendSubject = false;
    bool IncludeHeaders = false;
    bool IncludeMessage = false;
    std::string MessageText;
};

struct TComplaintsFileInfo {
    std::string Path;
    std::string Description;
};

// Every "*.txt" file of the complaints folder with its description, in directory order.
std::vector<TComplaintsFileInfo> ComplaintsFileList();

// Writes the shipped standard templates into the complaints folder where missing;
// false when one could not be written. One that cannot be opened raises
// ECannotOpenFile.
bool InstallStandardComplaintsFiles();
