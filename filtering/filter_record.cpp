/*
 * Reads, writes and steps over one stored rule record: Read and Write keep the same field order
 * after the base record's part, and Skip takes the whole record in one read but decodes only a few
 * of its bytes.
 */
#include "filtering/filter_record.h"

#include <array>

void TFilterRecord::Read(TFileStream& stream)
{
    TSequentialDataFileRecord::Read(stream);
    Filter.Read(stream);
    HitCount = stream.ReadI32();
    UpdateVersion = stream.ReadU32();
    ReadEndMark(stream);
}

void TFilterRecord::Write(TFileStream& stream)
{
    TSequentialDataFileRecord::Write(stream);
    Filter.Write(stream);
    stream.WriteI32(HitCount);
    stream.WriteU32(UpdateVersion);
    WriteEndMark(stream);
}

void TFilterRecord::Skip(TFileStream& stream)
{
    // One read of the whole record: scans run for every message, and a seek would drop
    // the stream's read-ahead.
    std::array<std::uint8_t, kRecordSize> bytes{};
    stream.ReadBytes(bytes.data(), bytes.size());
    // Two bytes, low byte first; the end mark is the record's last two bytes.
    auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8)); };
    BeginMark = u16(0);
    Status = bytes[2];
    Filter.FilterType = bytes[kFilterOffset];
    Filter.Attributes = bytes[kAttributesOffset];
    Filter.ActionType = bytes[kFilterOffset + TGeneralFilterRecord::kActionTypeOffset];
    EndMark = u16(kRecordSize - 2);
}
