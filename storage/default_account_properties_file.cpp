/*
 * Opens the single-record file of default account properties under its own open-protocol state.
 * The file is kept private to its owner when it is created and after every rebuild. Callers can
 * also drop a reference to a mail program by its Id.
 */
#include "storage/default_account_properties_file.h"

#include "app/global_names.h"
#include "storage/private_file.h"

namespace {

TFileClassState gDefaultAccountPropertiesFileState;

} // namespace

TDefaultAccountPropertiesFileHeader::TDefaultAccountPropertiesFileHeader() : TDataFileHeader("kdmqxdap", 1, 0) {}

std::unique_ptr<TDataFileHeader> TDefaultAccountPropertiesFileHeader::Clone() const
{
    return std::make_unique<TDefaultAccountPropertiesFileHeader>();
}

TDefaultAccountPropertiesFile::TDefaultAccountPropertiesFile()
    : TDataFileWithSingleRecord(DefaultAccountPropertiesFilePath(),
                                std::make_unique<TDefaultAccountPropertiesFileHeader>(),
                                std::make_unique<TDefaultAccountPropertiesRecord>())
{
    // The base constructor has already made the file and written the default record, so it is made
    // private before the open protocol runs.
    if (Created)
        MakePrivateFile(FileName);
    EnterOpenProtocol(gDefaultAccountPropertiesFileState);
}

void TDefaultAccountPropertiesFile::ClearMailProgramReference(std::int32_t programId)
{
    TDefaultAccountPropertiesRecord& record = static_cast<TDefaultAccountPropertiesRecord&>(*Record);
    ReadRecord(record);
    // Nothing is written when the read failed, the marks are bad, or the record refers to another
    // program, so a damaged file is not overwritten here.
    if (!Stream.Good() || !record.IsValid() || record.General.StoredMailProgramId != programId)
        return;
    record.General.MailProgram.clear();
    WriteRecord(record);
}

void TDefaultAccountPropertiesFile::Rebuild(THeaderCheckResult& result)
{
    TDataFileWithSingleRecord::Rebuild(result);
    // The rebuilt file holds the scrambled password too, so it is made private again.
    MakePrivateFile(FileName);
}
