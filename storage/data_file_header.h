#pragma once
#include "app/file_stream.h"

#include <cstdint>
#include <memory>
#include <string>

// What a header check found; all zero before a check.
struct THeaderCheckResult {
    bool WrongSignature = false;
    bool OlderVersion = false;
    bool NotClosedCleanly = false;
    std::uint16_t FileMajorVersion = 0;
    std::uint16_t FileMinorVersion = 0;
};

// The version pair of a file: the one this program writes and the one read.
class TFileHeader {
public:
    TFileHeader(std::uint16_t major, std::uint16_t minor);
    virtual ~TFileHeader() = default;

    // Fills the file version into result; true unless the file's version is higher.
    virtual bool Validate(THeaderCheckResult& result);

    std::uint16_t CurrentMajorVersion;
    std::uint16_t CurrentMinorVersion;
    std::uint16_t FileMajorVersion;
    std::uint16_t FileMinorVersion;
};

// The common header of every record file:
//   0  16  signature, zero-padded, plain
//  16   2  file major version
//  18   2  file minor version
//  20   1  closed cleanly (nonzero = true)
class TDataFileHeader : public TFileHeader {
public:
    static constexpr int kSignatureSize = 16;
    static constexpr std::int64_t kClosedCleanlyOffset = 20;

    TDataFileHeader(const std::string& signature, std::uint16_t major, std::uint16_t minor);

    bool Validate(THeaderCheckResult& result) override;
    // A new default header of the concrete class: current version, empty payload.
    virtual std::unique_ptr<TDataFileHeader> Clone() const = 0;
    virtual void Read(TFileStream& stream);
    virtual void Write(TFileStream& stream);

    std::string Signature;
    bool ClosedCleanly = false;
    int HeaderSize = 21;

private:
    std::string ExpectedSignature;
};

// Adds, at 21 and 25, the number of records in the file (live and deleted) and the
// number of deleted ones.
class TManyRecordsDataFileHeader : public TDataFileHeader {
public:
    static constexpr std::int64_t kRecordCountOffset = 21;
    static constexpr std::int64_t kDeletedCountOffset = 25;

    TManyRecordsDataFileHeader(const std::string& signature, std::uint16_t major, std::uint16_t minor);

    void Read(TFileStream& stream) override;
    void Write(TFileStream& stream) override;

    std::uint32_t RecordCount = 0;
    std::uint32_t DeletedCount = 0;
};
