/*
 * Reads and writes the filters-specific tail of the header, which follows the common many-records
 * part. Read zeroes the three fields first, so a failed common read leaves them cleared. It then
 * takes the header size from the file's own version: files before 1.20 have no update number and
 * are 34 bytes long, later ones 38.
 */
#include "filtering/filters_file_header.h"

#include "app/utilities.h"

namespace {

constexpr int kCurrentHeaderSize = 38;
constexpr int kHeaderSizeBefore120 = 34;

} // namespace

TFiltersFileHeader::TFiltersFileHeader() : TManyRecordsDataFileHeader("kdmqxfilters", 1, 30)
{
    HeaderSize = kCurrentHeaderSize;
}

void TFiltersFileHeader::Read(TFileStream& stream)
{
    TManyRecordsDataFileHeader::Read(stream);
    FiltersVersion = 0;
    UserRulesMerged = false;
    UpdateNumber = 0;
    if (!stream.Good())
        return;
    FiltersVersion = stream.ReadU32();
    UserRulesMerged = stream.ReadU8() != 0;
    bool hasUpdateNumber = CompareVersions(FileMajorVersion, FileMinorVersion, 1, 20) >= 0;
    if (hasUpdateNumber)
        UpdateNumber = stream.ReadU32();
    // Write always emits the update number, so a header written back is always the 38-byte layout.
    HeaderSize = hasUpdateNumber ? kCurrentHeaderSize : kHeaderSizeBefore120;
}

void TFiltersFileHeader::Write(TFileStream& stream)
{
    TManyRecordsDataFileHeader::Write(stream);
    if (!stream.Good())
        return;
    stream.WriteU32(FiltersVersion);
    stream.WriteU8(UserRulesMerged ? 1 : 0);
    stream.WriteU32(UpdateNumber);
}
