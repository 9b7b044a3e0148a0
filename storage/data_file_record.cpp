/*
 * Reads and writes the framing shared by the records: the begin mark; a status byte for files with
 * many records; the Id for fixed-size records; and, for variable-size records, where each was last
 * read or written. Concrete records add their payload and the end mark. IsValid checks both marks
 * and, for records of many-record files, that the status is live or deleted.
 */
#include "storage/data_file_record.h"

void TDataFileRecord::Read(TFileStream& stream)
{
    BeginMark = stream.ReadU16();
}

void TDataFileRecord::Write(TFileStream& stream)
{
    // The constant mark is written, not the BeginMark field, so a record read with a bad mark is
    // written back framed correctly.
    stream.WriteU16(kBeginMark);
}

bool TDataFileRecord::IsValid() const
{
    return BeginMark == kBeginMark && EndMark == kEndMark;
}

void TManyRecordsDataFileRecord::Read(TFileStream& stream)
{
    TDataFileRecord::Read(stream);
    Status = stream.ReadU8();
}

void TManyRecordsDataFileRecord::Write(TFileStream& stream)
{
    TDataFileRecord::Write(stream);
    stream.WriteU8(Status);
}

bool TManyRecordsDataFileRecord::IsValid() const
{
    return IsStatusValid() && TDataFileRecord::IsValid();
}

bool TManyRecordsDataFileRecord::IsStatusValid() const
{
    return Status == kLive || Status == kDeleted;
}

void TManyRecordsDataFileRecord::Skip(TFileStream& stream)
{
    BeginMark = stream.ReadU16();
    Status = stream.ReadU8();
}

void TRandomDataFileRecord::Read(TFileStream& stream)
{
    TManyRecordsDataFileRecord::Read(stream);
    Id = stream.ReadI32();
}

void TRandomDataFileRecord::Write(TFileStream& stream)
{
    TManyRecordsDataFileRecord::Write(stream);
    stream.WriteI32(Id);
}

void TRandomDataFileRecord::Skip(TFileStream& stream)
{
    TManyRecordsDataFileRecord::Skip(stream);
    // Reading the begin mark and status has used 3 of RecordSize bytes, and the end mark takes the
    // last 2, so RecordSize - 5 skips the Id and payload; with the base size of 9 it skips just
    // the 4-byte Id.
    stream.SeekRelative(RecordSize - 5);
    ReadEndMark(stream);
}

void TSequentialDataFileRecord::Read(TFileStream& stream)
{
    Position = stream.Position();
    TManyRecordsDataFileRecord::Read(stream);
}

void TSequentialDataFileRecord::Write(TFileStream& stream)
{
    // On a failed stream Position becomes -1, so a failed write's position is not taken as the
    // record's place.
    Position = stream.Good() ? stream.Position() : -1;
    TManyRecordsDataFileRecord::Write(stream);
}
