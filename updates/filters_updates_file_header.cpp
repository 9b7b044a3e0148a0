/*
 * Reads and writes the header of a filter-update file, whose length depends on its version. Files
 * of version 1.20 or later carry an update number and have a 37-byte header; older files stop at
 * 33 bytes.
 */
#include "updates/filters_updates_file_header.h"

namespace {

constexpr int kHeaderSizeBefore120 = 33;
constexpr int kHeaderSize = 37;

bool HasUpdateNumber(std::uint16_t major, std::uint16_t minor)
{
    // Version 1.20 and any 2.x have the number; 1.19 does not.
    return major > 1 || (major == 1 && minor >= 20);
}

} // namespace

TFiltersUpdatesFileHeader::TFiltersUpdatesFileHeader() : TDataFileHeader("kdmqxfu", 1, 20)
{
    // New headers are version 1.20 with the update number, so they are 37 bytes long.
    HeaderSize = kHeaderSize;
}

void TFiltersUpdatesFileHeader::Read(TFileStream& stream)
{
    TDataFileHeader::Read(stream);
    if (!stream.Good())
        return;
    RecordsWithoutDeleteMark = stream.ReadU32();
    RecordsWithDeleteMark = stream.ReadU32();
    FiltersVersion = stream.ReadU32();
    bool numbered = HasUpdateNumber(FileMajorVersion, FileMinorVersion);
    // An older file has no update number, so 0 is used.
    UpdateNumber = numbered ? stream.ReadU32() : 0;
    HeaderSize = numbered ? kHeaderSize : kHeaderSizeBefore120;
}

void TFiltersUpdatesFileHeader::Write(TFileStream& stream)
{
    TDataFileHeader::Write(stream);
    if (!stream.Good())
        return;
    stream.WriteU32(RecordsWithoutDeleteMark);
    stream.WriteU32(RecordsWithDeleteMark);
    stream.WriteU32(FiltersVersion);
    // The update number is always written, which matches the version 1.20 the constructor sets.
    stream.WriteU32(UpdateNumber);
}
