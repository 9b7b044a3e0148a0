#pragma once
#include <cstdint>
#include <fstream>
#include <string>

// One binary file stream with a shared read/write position and a good/failed state
// that every operation leaves for the caller to test. Nothing here throws.
// Integers are little-endian. Writes reach the file at once (but in CreateTruncate
// mode) and every seek drops what was read ahead, so that several objects on one file
// see each other's changes. The position is kept here as well and a seek is made by
// the next read or write, so that asking for the position or moving it costs no
// system call: scans do both for every record.
class TFileStream {
public:
    enum class TMode {
        ReadWrite,      // an existing file, read and written in place
        CreateTruncate, // a new or emptied file, written
        Append,         // text appended at the end, file created when missing
        Read            // an existing file, read only
    };

    bool Open(const std::string& name, TMode mode);
    // The system's error number of the last Open that failed; 0 after one that worked.
    int OpenError() const { return LastOpenError; }
    void Close();
    bool IsOpen() const { return File.is_open(); }

    bool Good() const { return !File.fail(); }
    void ClearState() { File.clear(); }
    void SetFailed() { File.setstate(std::ios::failbit); }

    std::int64_t Position();
    void Seek(std::int64_t position);
    void SeekRelative(std::int64_t offset);
    std::int64_t SeekEnd(); // returns the size
    void Flush();

    void ReadBytes(void* buffer, std::size_t count);
    void WriteBytes(const void* buffer, std::size_t count);
    std::uint8_t ReadU8();
    std::uint16_t ReadU16();
    std::uint32_t ReadU32();
    std::int32_t ReadI32() { return static_cast<std::int32_t>(ReadU32()); }
    std::int64_t ReadI64();
    double ReadDouble();
    void WriteU8(std::uint8_t v);
    void WriteU16(std::uint16_t v);
    void WriteU32(std::uint32_t v);
    void WriteI32(std::int32_t v) { WriteU32(static_cast<std::uint32_t>(v)); }
    void WriteI64(std::int64_t v);
    void WriteDouble(double v);

    // The writes between these two reach the file with one system call, at the end: a
    // record is built in memory and written at once. Nothing else is done in between.
    void BeginWrite() { Gathering = true; }
    void EndWrite();

    // Text files: one line without its line feed (a CR before it stays).
    void WriteText(const std::string& text);
    // One byte, or -1 at the end of the file or after a failure.
    int GetChar();

private:
    // Switching between reading and writing needs a seek in between.
    enum class TLastOp { None, Read, Write };
    void SwitchTo(TLastOp op); // makes a pending seek first
    void SettleSeek();
    // After an operation that moved the position by count (when it succeeded).
    void Advance(std::size_t count);

    std::fstream File;
    TMode Mode = TMode::ReadWrite;
    TLastOp LastOp = TLastOp::None;
    std::int64_t Pos = 0;
    bool PosKnown = false; // else the stream is asked
    bool SeekPending = false;
    int LastOpenError = 0;
    bool Gathering = false;
    std::string Gathered;
};
