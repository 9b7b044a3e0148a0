#pragma once
#include "app/file_stream.h"

#include <cstdint>
#include <memory>

// Base of every stored record: framed by a begin mark (0x6379) and an end mark (0x637A).
class TDataFileRecord {
public:
    static constexpr std::uint16_t kBeginMark = 0x6379;
    static constexpr std::uint16_t kEndMark = 0x637A;

    virtual ~TDataFileRecord() = default;
    virtual std::unique_ptr<TDataFileRecord> Clone() const = 0;
    virtual void Read(TFileStream& stream);
    virtual void Write(TFileStream& stream);
    virtual bool IsValid() const;

    // Every concrete Read and Write ends with these.
    void ReadEndMark(TFileStream& stream) { EndMark = stream.ReadU16(); }
    void WriteEndMark(TFileStream& stream) { stream.WriteU16(kEndMark); }

    std::uint16_t BeginMark = kBeginMark;
    std::uint16_t EndMark = kEndMark;
};

// A record of a file with many records: begin mark, status (0 live, 0x7F deleted), ...
class TManyRecordsDataFileRecord : public TDataFileRecord {
public:
    static constexpr std::uint8_t kLive = 0;
    static constexpr std::uint8_t kDeleted = 0x7F;

    void Read(TFileStream& stream) override;
    void Write(TFileStream& stream) override;
    bool IsValid() const override;
    virtual bool IsStatusValid() const;
    // Moves past the record without decoding it; reads at least the begin mark and
    // the status, and the end mark where the record's length is known.
    virtual void Skip(TFileStream& stream);

    std::uint8_t Status = kLive;
};

// Fixed-size records with an identifier: begin mark, status, Id, payload, end mark.
class TRandomDataFileRecord : public TManyRecordsDataFileRecord {
public:
    void Read(TFileStream& stream) override;
    void Write(TFileStream& stream) override;
    void Skip(TFileStream& stream) override;

    std::int32_t Id = 0;
    std::int32_t MinId = 0;  // not stored
    int RecordSize = 9;      // not stored; each concrete record adds its payload size
};

// Variable-size records; Position is where the record was last read or written.
class TSequentialDataFileRecord : public TManyRecordsDataFileRecord {
public:
    void Read(TFileStream& stream) override;
    void Write(TFileStream& stream) override;

    std::int64_t Position = -1; // not stored
};

// The one record of a single-record file: begin mark, payload, end mark.
class TSingleRecordDataFileRecord : public TDataFileRecord {
public:
    virtual void SetDefaults() = 0;
};
