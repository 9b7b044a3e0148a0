#pragma once
#include <cstdint>
#include <string>
#include <vector>

class TProgramsFile;

// A mail program the search found and the programs file does not have yet.
struct TMailProgramCandidate {
    std::string Name;
    std::string Target;
    std::string StartPosition;
    std::int32_t AddedId = -1; // the new entry's Id once added
};

// The search for installed mail programs: the program of the system's mailto handler,
// and the usual mail programs of this platform in the program folder (Thunderbird,
// Evolution, Claws Mail, KMail, Geary, Sylpheed, in place of the fixed Windows
// paths). Detection compares against the current programs file;
// adding gives each candidate a unique name; setting the default makes the mailto
// program (or none) the default mail program, also of the default account properties.
class TMailProgramSearch {
public:
    // mailtoProgram: the program the mailto handler starts (it counts only when it
    // names an existing file); programFolder: where the usual programs are looked for.
    TMailProgramSearch(const std::string& mailtoProgram, const std::string& programFolder);
    // The system's mailto handler and the program-files folder.
    TMailProgramSearch();

    // Detection, then adding and setting the default as asked; the number added.
    int Search(bool add, bool setDefault, bool& defaultChanged);

    void Detect(TProgramsFile& programs);
    int AddCandidates(TProgramsFile& programs);
    // Only the candidates whose entry in chosen is true (by index).
    int AddCandidates(TProgramsFile& programs, const std::vector<bool>& chosen);
    // Whether the default changed.
    bool SetDefault(TProgramsFile& programs);

    // Empty when the mailto handler names no existing file.
    const std::string& MailtoProgramPath() const { return MailtoPath; }
    const std::vector<TMailProgramCandidate>& Candidates() const { return Found; }
    // After SetDefault: the default mail program's Id, -1 for none.
    std::int32_t DefaultId() const { return NewDefaultId; }

private:
    void AddCandidate(TProgramsFile& programs, const std::string& name, const std::string& path);

    std::string MailtoProgram;
    std::string ProgramFolder;
    std::string MailtoPath;
    std::vector<TMailProgramCandidate> Found;
    std::int32_t NewDefaultId = -1;
};
