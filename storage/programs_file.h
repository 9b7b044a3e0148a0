#pragma once
#include "storage/data_file.h"
#include "storage/program_record.h"

#include <cstdint>
#include <functional>
#include <string>

// Header of Programs.dat: the common many-records header, then at 29 the signed
// 32-bit Id of the default mail program (-1 = none). HeaderSize 33.
class TProgramsFileHeader : public TManyRecordsDataFileHeader {
public:
    static constexpr std::int64_t kDefaultMailProgramIdOffset = 29;

    TProgramsFileHeader();

    std::unique_ptr<TDataFileHeader> Clone() const override;
    void Read(TFileStream& stream) override;
    void Write(TFileStream& stream) override;

    std::int32_t DefaultMailProgramId = -1;
};

// The mail programs (kind 0) and web pages (kind 1) of Data/Programs.dat. Accounts
// refer to entries by Id. Names and web page addresses compare without regard to
// case; program paths compare as the platform does (case-sensitive).
class TProgramsFile : public TRandomDataFile {
public:
    TProgramsFile();

    bool ProgramIdExists(std::uint8_t kind, std::int32_t id);
    bool FindProgramByName(std::uint8_t kind, const std::string& name, std::int32_t& id);
    bool FindProgramByTarget(std::uint8_t kind, const std::string& target, std::int32_t& id);
    // False when an entry of the record's kind already has its name or target.
    bool AddProgram(TProgramRecord& record);
    // False when another entry of the record's kind has its name or target.
    bool UpdateProgram(TProgramRecord& record, std::int32_t id);
    // Drops the references of the default account properties and of every account
    // first, then deletes the entry.
    bool DeleteProgram(std::int32_t id);
    // The Id of the entry of that kind with that target, added when there is none
    // under the derived name or, when another entry has it, the first free one of
    // UniqueProgramName; -1 when no name is free or adding failed.
    std::int32_t FindOrAddProgram(std::uint8_t kind, const std::string& text);

    // -1 when unreadable or when no live mail program has the stored Id.
    std::int32_t GetDefaultMailProgramId();
    void SetDefaultMailProgramId(std::int32_t id);

    // name, else name + 1, 2, ...; empty when no free name fits the field.
    std::string UniqueProgramName(std::uint8_t kind, const std::string& name);
    // The last folder of the path (but for bin folders), else its file name, else the
    // text; in title case
    // when it has no lower-case letter.
    static std::string ProgramNameFromPath(const std::string& path);

    // Keeps the default mail program when its entry survives.
    void Rebuild(THeaderCheckResult& result) override;

private:
    // The first live entry of that kind, other than except, that matches.
    bool FindEntry(std::uint8_t kind, const std::function<bool(const TProgramRecord&)>& match, std::int32_t& id,
                   std::int32_t except);
};

// For records that refer to an entry by Id (accounts, default account properties).
// The entry's target and name; empty texts for -1 or a missing entry.
void LookUpProgram(std::int32_t id, std::string& target, std::string& name);
// The Id to store for a target: -1 for an empty text, else FindOrAddProgram.
std::int32_t StoredProgramId(std::uint8_t kind, const std::string& target);
