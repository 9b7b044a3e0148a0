/*
 * Reads, writes and checks the fixed header at the start of every record file. TFileHeader
 * compares the version read from the file with the one this program writes. TDataFileHeader adds
 * the signature and the closed-cleanly byte and combines all three checks into one result.
 * TManyRecordsDataFileHeader places the two record counts after the common 21 bytes and grows
 * HeaderSize by their 8 bytes. Read and Write seek to offset 0 first, so they can be called at any
 * stream position.
 */
#include "storage/data_file_header.h"

#include "storage/fixed_text.h"

TFileHeader::TFileHeader(std::uint16_t major, std::uint16_t minor)
    : CurrentMajorVersion(major), CurrentMinorVersion(minor), FileMajorVersion(major), FileMinorVersion(minor)
{
}

bool TFileHeader::Validate(THeaderCheckResult& result)
{
    result.FileMajorVersion = FileMajorVersion;
    result.FileMinorVersion = FileMinorVersion;
    // The major version decides first, and the minor only on a tie. File 1.3 against current 2.0
    // gives -1, which is accepted and flagged as older; file 2.1 against 2.0 gives 1, which makes
    // Validate return false.
    int order = FileMajorVersion != CurrentMajorVersion ? (FileMajorVersion < CurrentMajorVersion ? -1 : 1)
              : FileMinorVersion != CurrentMinorVersion ? (FileMinorVersion < CurrentMinorVersion ? -1 : 1)
                                                        : 0;
    if (order < 0)
        result.OlderVersion = true;
    return order <= 0;
}

TDataFileHeader::TDataFileHeader(const std::string& signature, std::uint16_t major, std::uint16_t minor)
    : TFileHeader(major, minor), Signature(signature), ExpectedSignature(signature)
{
}

bool TDataFileHeader::Validate(THeaderCheckResult& result)
{
    bool signatureOk = Signature == ExpectedSignature;
    if (!signatureOk)
        result.WrongSignature = true;
    if (!ClosedCleanly)
        result.NotClosedCleanly = true;
    bool versionOk = TFileHeader::Validate(result); // always runs, so the version is filled
    // A signature mismatch or an unclean close fails the check even when the version is
    // acceptable, and each cause sets its own flag in result, so the caller sees every reason at
    // once.
    return signatureOk && ClosedCleanly && versionOk;
}

void TDataFileHeader::Read(TFileStream& stream)
{
    stream.Seek(0);
    Signature = ReadPlainText(stream, kSignatureSize);
    FileMajorVersion = stream.ReadU16();
    FileMinorVersion = stream.ReadU16();
    ClosedCleanly = stream.ReadU8() != 0;
}

void TDataFileHeader::Write(TFileStream& stream)
{
    stream.Seek(0);
    WritePlainText(stream, Signature, kSignatureSize);
    stream.WriteU16(FileMajorVersion);
    stream.WriteU16(FileMinorVersion);
    stream.WriteU8(ClosedCleanly ? 1 : 0);
}

TManyRecordsDataFileHeader::TManyRecordsDataFileHeader(const std::string& signature, std::uint16_t major,
                                                       std::uint16_t minor)
    : TDataFileHeader(signature, major, minor)
{
    // The 21 bytes of the common header plus two 4-byte counts give 29.
    HeaderSize += 8;
}

void TManyRecordsDataFileHeader::Read(TFileStream& stream)
{
    TDataFileHeader::Read(stream);
    // The counts are read only when the common part read without error, so a short or failed
    // stream leaves them at their previous values.
    if (stream.Good()) {
        RecordCount = stream.ReadU32();
        DeletedCount = stream.ReadU32();
    }
}

void TManyRecordsDataFileHeader::Write(TFileStream& stream)
{
    TDataFileHeader::Write(stream);
    if (stream.Good()) {
        stream.WriteU32(RecordCount);
        stream.WriteU32(DeletedCount);
    }
}
