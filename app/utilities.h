#pragma once
#include "app/date_time.h"
#include "app/file_stream.h"

#include <cstdint>
#include <string>
#include <vector>

// Text and address helpers. Texts are code-page bytes; positions are 1-based where
// the names say so.
std::string ReplaceAll(const std::string& text, const std::string& oldPart, const std::string& newPart);
bool IsValidEmailAddress(const std::string& text);
std::string DomainOfAddress(const std::string& text);
std::string UserOfAddress(const std::string& text);
std::string HeaderFieldName(const std::string& line);
std::string HeaderFieldValue(const std::string& line);
std::string StringListText(const std::vector<std::string>& lines);

struct TTokenReplacement {
    std::string Key;
    std::string Replacement;
};
std::string ReplaceTokens(const std::string& text, const std::vector<TTokenReplacement>& tokens);

// 1-based position of part in text at or after the 1-based start; 0 when none.
int PosFrom(const std::string& part, const std::string& text, int start);
std::uint32_t ParseUnsignedDef(const std::string& text, std::uint32_t defaultValue);

// Versions.
int CompareVersions(std::uint16_t a1, std::uint16_t a2, std::uint16_t b1, std::uint16_t b2);
int CompareVersions(std::uint16_t a1, std::uint16_t a2, std::uint16_t a3, std::uint16_t b1, std::uint16_t b2,
                    std::uint16_t b3);
void SplitVersion(const std::string& text, const std::string& separator, std::uint16_t& major,
                  std::uint16_t& minor, std::uint16_t& release);
std::string VersionText(std::uint16_t major, std::uint16_t minor, std::uint16_t release);
TDateTime DateFromYYYYMMDD(const std::string& text);

// Date and time texts in the program's fixed forms ("YYYY-MM-DD", "HH:MM:SS").
std::string DateText(TDateTime date);
std::string TimeText(TDateTime time);
std::string DateTimeText(TDateTime dateTime);
bool TryParseDateTimeText(const std::string& text, TDateTime& value);

// Comparisons for sortable lists: negative, 0 or positive.
int CompareIntegers(long long a, long long b);
int CompareAsDateTimes(const std::string& a, const std::string& b);
int CompareAsIntegers(const std::string& a, const std::string& b);
int CompareAsUnsigned(const std::string& a, const std::string& b);

// Files and folders.
std::string TempFileName(const std::string& name, bool deleteExisting);
void CreateEmptyFile(const std::string& name);
// Puts a file (or a folder's entries) on disk; false when the system could not.
bool SyncToDisk(const std::string& name);
// Replaces target by source in one step, once source is on disk, so that a crash
// leaves either the old file or the whole new one.
bool ReplaceFileDurably(const std::string& source, const std::string& target);
void DeleteFolder(const std::string& folder);
// The first of name, name_1, name_2 … that is not in the folder; "" when none is free.
std::string UniqueFileName(const std::string& folder, const std::string& name);
// The same from name_counter on (0: name itself); counter becomes the one taken, so
// that a caller making many names need not try the taken ones again.
std::string UniqueFileName(const std::string& folder, const std::string& name, long long& counter);
// The absolute path (at most 259 characters); paths compare as the platform does, so
// the case is kept.
std::string NormalizeFileName(const std::string& name);
std::string ProgramFilesFolder();
bool FileExists(const std::string& name);
// The file's bytes, read in one go (a stream's buffer would copy them twice); false when
// it cannot be opened or read, with bytes then empty.
bool ReadWholeFile(const std::string& name, std::string& bytes);
bool ReadLine(TFileStream& stream, std::string& text);
