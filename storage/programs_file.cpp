/*
 * Manages the file of mail programs and web pages. Every lookup scans the live records of one kind
 * through FindEntry. Adding or updating is refused when another entry of that kind already has the
 * name or target. FindOrAddProgram derives a name from a path (or uses the text itself), makes it
 * unique with a numeric suffix, and adds the entry. The default mail program's Id sits in the
 * header after the common part and is read and written by direct seeks; Rebuild carries it across
 * when its entry survives.
 */
#include "storage/programs_file.h"

#include "app/global_names.h"
#include "app/utilities.h"
#include "platform/mbcs.h"
#include "storage/accounts_file.h"
#include "storage/default_account_properties_file.h"

#include <limits>

namespace {

// Open state shared by every TProgramsFile and handed to EnterOpenProtocol.
TFileClassState gProgramsFileState;

// Stands for "no entry", and is the except value that plain lookups pass.
constexpr std::int32_t kNoId = -1;

// Program paths are case-sensitive on this platform; addresses and names are not.
bool SameTarget(std::uint8_t kind, const std::string& a, const std::string& b)
{
    return kind == kMailProgramKind ? a == b : AnsiSameText(a, b);
}

// Title case for a text without lower-case letters: upper case at the start and
// after a blank, lower case elsewhere. Only ASCII letters change.
std::string TitleCaseWhenUpperCase(const std::string& text)
{
    // Any single-byte lower-case letter leaves the text unchanged; CharLength steps over
    // multi-byte characters whole.
    for (std::size_t i = 0; i < text.size(); i += CharLength(text, i))
        if (CharLength(text, i) == 1 && text[i] >= 'a' && text[i] <= 'z')
            return text;
    std::string result = text;
    char previous = ' ';
    for (std::size_t i = 0; i < result.size();) {
        std::size_t n = CharLength(result, i);
        if (n == 1) {
            char& c = result[i];
            // For example, "MY APP" becomes "My App".
            if (previous == ' ' && c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            else if (previous != ' ' && c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            previous = c;
        } else {
            // After a multi-byte character, previous is not a blank, so a following ASCII capital
            // is lowered.
            previous = '\0';
        }
        i += n;
    }
    return result;
}

} // namespace

TProgramsFileHeader::TProgramsFileHeader() : TManyRecordsDataFileHeader("kdmqxprograms", 1, 0)
{
    // Adds room for the 4-byte default mail program Id: 29 + 4 = 33.
    HeaderSize += 4;
}

std::unique_ptr<TDataFileHeader> TProgramsFileHeader::Clone() const
{
    return std::make_unique<TProgramsFileHeader>();
}

void TProgramsFileHeader::Read(TFileStream& stream)
{
    TManyRecordsDataFileHeader::Read(stream);
    // The Id is read only after a good base read; otherwise DefaultMailProgramId keeps its
    // previous value.
    if (stream.Good())
        DefaultMailProgramId = stream.ReadI32();
}

void TProgramsFileHeader::Write(TFileStream& stream)
{
    TManyRecordsDataFileHeader::Write(stream);
    if (stream.Good())
        stream.WriteI32(DefaultMailProgramId);
}

TProgramsFile::TProgramsFile()
    : TRandomDataFile(ProgramsFilePath(), std::make_unique<TProgramsFileHeader>(), std::make_unique<TProgramRecord>())
{
    EnterOpenProtocol(gProgramsFileState);
}

bool TProgramsFile::FindEntry(std::uint8_t kind, const std::function<bool(const TProgramRecord&)>& match,
                              std::int32_t& id, std::int32_t except)
{
    TProgramRecord r;
    First();
    while (!AtEnd()) {
        ReadNext(r);
        // A bad stream state makes the record match nothing. EndScan runs on both the found and
        // the not-found exit.
        if (Stream.Good() && r.IsValid() && r.Kind == kind && r.Id != except && match(r)) {
            EndScan();
            id = r.Id;
            return true;
        }
        GoToNext();
    }
    EndScan();
    return false;
}

bool TProgramsFile::ProgramIdExists(std::uint8_t kind, std::int32_t id)
{
    std::int32_t found;
    return FindEntry(kind, [id](const TProgramRecord& r) { return r.Id == id; }, found, kNoId);
}

bool TProgramsFile::FindProgramByName(std::uint8_t kind, const std::string& name, std::int32_t& id)
{
    return FindEntry(kind, [&](const TProgramRecord& r) { return AnsiSameText(r.Name, name); }, id, kNoId);
}

bool TProgramsFile::FindProgramByTarget(std::uint8_t kind, const std::string& target, std::int32_t& id)
{
    return FindEntry(kind, [&](const TProgramRecord& r) { return SameTarget(kind, r.Target, target); }, id, kNoId);
}

bool TProgramsFile::AddProgram(TProgramRecord& record)
{
    std::int32_t id;
    // Either clash refuses the add, and the Id found is thrown away.
    if (FindProgramByName(record.Kind, record.Name, id) || FindProgramByTarget(record.Kind, record.Target, id))
        return false;
    return Add(record);
}

bool TProgramsFile::UpdateProgram(TProgramRecord& record, std::int32_t id)
{
    const std::uint8_t kind = record.Kind;
    std::int32_t other;
    // Passing id as except lets the entry keep its own name and target.
    if (FindEntry(kind, [&](const TProgramRecord& r) { return AnsiSameText(r.Name, record.Name); }, other, id) ||
        FindEntry(kind, [&](const TProgramRecord& r) { return SameTarget(kind, r.Target, record.Target); }, other,
                  id))
        return false;
    return ReplaceById(record, id);
}

bool TProgramsFile::DeleteProgram(std::int32_t id)
{
    // References are cleared before the entry goes, and they stay cleared even when DeleteById
    // then fails.
    TDefaultAccountPropertiesFile().ClearMailProgramReference(id);
    TAccountsFile().ClearProgramReference(id);
    return DeleteById(id);
}

std::int32_t TProgramsFile::FindOrAddProgram(std::uint8_t kind, const std::string& text)
{
    std::int32_t id;
    if (FindProgramByTarget(kind, text, id))
        return id;
    TProgramRecord record;
    record.Kind = kind;
    record.Target = text;
    if (kind == kMailProgramKind) {
        record.Name = ProgramNameFromPath(text);
        std::size_t slash = text.rfind('/');
        // The folder keeps its trailing slash: "/opt/app/run" gives "/opt/app/". A path without a
        // slash gets no folder.
        record.StartPosition = slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
    } else {
        record.Name = text;
    }
    // Another entry may have the derived name: a path that differs from a registered
    // one only in letter case (another file here) derives the same name. The new
    // target gets a free name of its own (Name1, Name2, ...) and so its own entry.
    std::string name = UniqueProgramName(kind, record.Name);
    // An empty result for a non-empty name means no suffix fits. An empty derived name passes
    // through as it is.
    if (name.empty() && !record.Name.empty())
        return kNoId;
    record.Name = name;
    // AddProgram checks the name and the target once more before adding.
    return AddProgram(record) ? record.Id : kNoId;
}

std::int32_t TProgramsFile::GetDefaultMailProgramId()
{
    // Clears any earlier failure so that the seek and read start from a good stream.
    Stream.ClearState();
    Stream.Seek(TProgramsFileHeader::kDefaultMailProgramIdOffset);
    std::int32_t id = Stream.ReadI32();
    // An Id that points at a deleted entry or at a web page also reads as -1.
    if (!Stream.Good() || !ProgramIdExists(kMailProgramKind, id))
        return kNoId;
    return id;
}

void TProgramsFile::SetDefaultMailProgramId(std::int32_t id)
{
    Stream.ClearState();
    Stream.Seek(TProgramsFileHeader::kDefaultMailProgramIdOffset);
    // Writes only the Id field in place, without checking that the entry exists.
    Stream.WriteI32(id);
}

std::string TProgramsFile::UniqueProgramName(std::uint8_t kind, const std::string& name)
{
    std::int32_t id;
    if (!FindProgramByName(kind, name, id))
        return name;
    // Suffixes run 1, 2, ... until name plus suffix reaches kNameSize bytes. A 258-byte name
    // allows only 1 to 9, then gives empty.
    for (std::int64_t i = 1; i <= std::numeric_limits<std::int32_t>::max() - 1; ++i) {
        std::string candidate = name + std::to_string(i);
        if (candidate.size() >= static_cast<std::size_t>(TProgramRecord::kNameSize))
            break;
        if (!FindProgramByName(kind, candidate, id))
            return candidate;
    }
    return std::string();
}

std::string TProgramsFile::ProgramNameFromPath(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    // For "/usr/local/foo/run" the name is "foo". For "/usr/bin/run" the name bin is dropped and
    // "run" is used. For "run" the folder is empty, so the file name is used.
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    std::string name = folder.substr(folder.rfind('/') + 1);
    // Programs on this platform mostly sit in shared bin folders, whose name says
    // nothing: there the program's own file name names it.
    if (name == "bin" || name == "sbin")
        name.clear();
    if (name.empty())
        name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A text such as "/" leaves both the folder and the file name empty, so the whole text is
    // used.
    if (name.empty())
        name = path;
    // "FOO" becomes "Foo"; "Foo" stays as it is.
    return name.empty() ? name : TitleCaseWhenUpperCase(name);
}

void TProgramsFile::Rebuild(THeaderCheckResult& result)
{
    // The Id is read before the base rebuild; with a wrong signature it is not read at all.
    std::int32_t keep = result.WrongSignature ? kNoId : GetDefaultMailProgramId();
    TRandomDataFile::Rebuild(result);
    // The Id is written back only when a mail program entry with it still exists after the
    // rebuild.
    if (keep != kNoId && ProgramIdExists(kMailProgramKind, keep))
        SetDefaultMailProgramId(keep);
}

void LookUpProgram(std::int32_t id, std::string& target, std::string& name)
{
    target.clear();
    name.clear();
    // Returns empty texts without opening anything when the Id is -1 or the file is absent.
    if (id == kNoId || !FileExists(ProgramsFilePath()))
        return;
    TProgramsFile programs;
    TProgramRecord record;
    if (programs.FindById(record, id)) {
        target = record.Target;
        name = record.Name;
    }
}

std::int32_t StoredProgramId(std::uint8_t kind, const std::string& target)
{
    if (target.empty())
        return kNoId;
    // May add a new entry when no entry of that kind has the target.
    return TProgramsFile().FindOrAddProgram(kind, target);
}
