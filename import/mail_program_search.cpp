/*
 * Finds mail programs to offer for the programs file: the mailto handler's program if it exists,
 * then each known program in the program folder, leaving out targets the file already lists.
 * Detect fills Found and MailtoPath, AddCandidates writes the chosen candidates and records their
 * new Ids, and SetDefault reads those Ids, so it must come after adding. Search runs the three in
 * that order on one programs file and flushes it once.
 */
#include "import/mail_program_search.h"

#include "app/utilities.h"
#include "platform/mail_handler.h"
#include "storage/default_account_properties_file.h"
#include "storage/default_account_properties_record.h"
#include "storage/programs_file.h"

#include <filesystem>

namespace {

struct TKnownProgram {
    const char* Name;
    const char* FileName;
};

const TKnownProgram kKnownPrograms[] = {{"Thunderbird", "thunderbird"}, {"Evolution", "evolution"},
                                        {"Claws Mail", "claws-mail"},   {"KMail", "kmail"},
                                        {"Geary", "geary"},             {"Sylpheed", "sylpheed"}};

// The folder of a path, with its '/', as the programs file keeps start positions.
std::string FolderOf(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

TMailProgramSearch::TMailProgramSearch(const std::string& mailtoProgram, const std::string& programFolder)
    : MailtoProgram(mailtoProgram), ProgramFolder(programFolder)
{
}

TMailProgramSearch::TMailProgramSearch() : TMailProgramSearch(MailtoHandlerProgram(), ProgramFilesFolder()) {}

int TMailProgramSearch::Search(bool add, bool setDefault, bool& defaultChanged)
{
    TProgramsFile programs;
    Detect(programs);
    int added = add ? AddCandidates(programs) : 0;
    defaultChanged = setDefault && SetDefault(programs);
    programs.Flush();
    return added;
}

void TMailProgramSearch::Detect(TProgramsFile& programs)
{
    Found.clear();
    // Empty unless the handler names an existing file; later steps compare targets against it.
    MailtoPath = FileExists(MailtoProgram) ? MailtoProgram : std::string();
    if (!MailtoPath.empty())
        AddCandidate(programs, TProgramsFile::ProgramNameFromPath(MailtoPath), MailtoPath);
    if (ProgramFolder.empty())
        return;
    for (const auto& known : kKnownPrograms) {
        std::string path = (std::filesystem::path(ProgramFolder) / known.FileName).string();
        // Keeps the mailto program from being listed twice when it is also a known program at the
        // same path.
        if (path != MailtoPath && FileExists(path))
            AddCandidate(programs, known.Name, path);
    }
}

void TMailProgramSearch::AddCandidate(TProgramsFile& programs, const std::string& name, const std::string& path)
{
    std::int32_t id;
    if (!programs.FindProgramByTarget(kMailProgramKind, path, id))
        Found.push_back({name, path, FolderOf(path)});
}

int TMailProgramSearch::AddCandidates(TProgramsFile& programs)
{
    return AddCandidates(programs, std::vector<bool>(Found.size(), true));
}

int TMailProgramSearch::AddCandidates(TProgramsFile& programs, const std::vector<bool>& chosen)
{
    int added = 0;
    // Indices past the end of chosen are skipped, so a shorter vector adds only the first
    // candidates.
    for (std::size_t i = 0; i < Found.size() && i < chosen.size(); ++i) {
        if (!chosen[i])
            continue;
        TMailProgramCandidate& candidate = Found[i];
        TProgramRecord record;
        record.Kind = kMailProgramKind;
        record.Name = programs.UniqueProgramName(kMailProgramKind, candidate.Name);
        record.Target = candidate.Target;
        record.StartPosition = candidate.StartPosition;
        // An empty unique name or a failed add leaves the candidate's AddedId at -1, and
        // SetDefault then passes it over.
        if (record.Name.empty() || !programs.AddProgram(record))
            continue;
        // The unique name can differ from the detected one, so it is written back for the caller.
        candidate.Name = record.Name;
        candidate.AddedId = record.Id;
        ++added;
    }
    return added;
}

bool TMailProgramSearch::SetDefault(TProgramsFile& programs)
{
    NewDefaultId = -1;
    // A mailto candidate added in this run wins. Otherwise an existing entry with the mailto
    // target is used, and with neither the default becomes -1.
    for (const auto& candidate : Found)
        if (candidate.AddedId >= 0 && candidate.Target == MailtoPath)
            NewDefaultId = candidate.AddedId;
    std::int32_t existing;
    if (NewDefaultId < 0 && !MailtoPath.empty() && programs.FindProgramByTarget(kMailProgramKind, MailtoPath, existing))
        NewDefaultId = existing;
    // Nothing is written when the default already has this Id.
    if (NewDefaultId == programs.GetDefaultMailProgramId())
        return false;
    programs.SetDefaultMailProgramId(NewDefaultId);
    TDefaultAccountPropertiesFile file;
    TDefaultAccountPropertiesRecord defaults;
    file.ReadRecord(defaults);
    // An unreadable or invalid record is reset to defaults before its mail program is set.
    if (!file.Stream.Good() || !defaults.IsValid())
        defaults.SetDefaults();
    defaults.General.MailProgram = MailtoPath;
    file.WriteRecord(defaults);
    return true;
}
