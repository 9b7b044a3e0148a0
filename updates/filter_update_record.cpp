/*
 * Reads and writes one update record as the base fields, the rule, then the end mark, in the same
 * order both ways.
 */
#include "updates/filter_update_record.h"

void TFilterUpdateRecord::Read(TFileStream& stream)
{
    TDataFileRecord::Read(stream);
    Filter.Read(stream);
    ReadEndMark(stream);
}

void TFilterUpdateRecord::Write(TFileStream& stream)
{
    TDataFileRecord::Write(stream);
    Filter.Write(stream);
    WriteEndMark(stream);
}
