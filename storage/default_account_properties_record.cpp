/*
 * Frames the general account properties between the begin and end marks as the one record of the
 * default account properties file; Clone and SetDefaults give a record in its default state.
 */
#include "storage/default_account_properties_record.h"

std::unique_ptr<TDataFileRecord> TDefaultAccountPropertiesRecord::Clone() const
{
    return std::make_unique<TDefaultAccountPropertiesRecord>();
}

void TDefaultAccountPropertiesRecord::Read(TFileStream& stream)
{
    TSingleRecordDataFileRecord::Read(stream);
    General.Read(stream);
    ReadEndMark(stream);
}

void TDefaultAccountPropertiesRecord::Write(TFileStream& stream)
{
    TSingleRecordDataFileRecord::Write(stream);
    General.Write(stream);
    WriteEndMark(stream);
}

void TDefaultAccountPropertiesRecord::SetDefaults()
{
    General.SetDefaults();
}
