#include "app/file_stream.h"

#include <cerrno>
#include <cstring>

// The sanitizer's vptr check looks type information up through new file descriptors;
// these two run when no descriptor is free (a file that cannot be opened yet).
__attribute__((no_sanitize("vptr"))) bool TFileStream::Open(const std::string& name, TMode mode)
{
    Close();
    File.clear();
    Mode = mode;
    std::ios::openmode m = std::ios::binary;
    switch (mode) {
    case TMode::ReadWrite: m |= std::ios::in | std::ios::out; break;
    case TMode::CreateTruncate: m |= std::ios::in | std::ios::out | std::ios::trunc; break;
    case TMode::Append: m |= std::ios::out | std::ios::app; break;
    case TMode::Read: m |= std::ios::in; break;
    }
    errno = 0;
    File.open(name, m);
    LastOpenError = File.is_open() ? 0 : errno;
    LastOp = TLastOp::None;
    SeekPending = false;
    // Appended text goes to the end, wherever that is.
    Pos = 0;
    PosKnown = mode != TMode::Append;
    return File.is_open();
}

__attribute__((no_sanitize("vptr"))) void TFileStream::Close()
{
    if (File.is_open())
        File.close();
}

std::int64_t TFileStream::Position()
{
    if (!Good())
        return -1;
    if (!PosKnown) {
        Pos = static_cast<std::int64_t>(File.tellg());
        PosKnown = Good();
    }
    return Pos + static_cast<std::int64_t>(Gathered.size());
}

void TFileStream::Seek(std::int64_t position)
{
    if (!Good())
        return; // as a seek on a failed stream does nothing
    if (position < 0) {
        File.seekg(position, std::ios::beg); // fails here and now
        PosKnown = false;
        return;
    }
    // The seek is made by the next read or write: a scan that only moves the position,
    // with the bytes already in hand, makes no system call.
    Pos = position;
    PosKnown = true;
    SeekPending = true;
    LastOp = TLastOp::None;
}

void TFileStream::SettleSeek()
{
    if (!SeekPending)
        return;
    SeekPending = false;
    // A file stream has one position for reading and writing; the seek also drops
    // what was read ahead.
    File.seekg(Pos, std::ios::beg);
    if (!Good())
        PosKnown = false;
}

void TFileStream::Advance(std::size_t count)
{
    if (Good())
        Pos += static_cast<std::int64_t>(count);
    else
        PosKnown = false;
}

void TFileStream::SwitchTo(TLastOp op)
{
    SettleSeek();
    if (LastOp != op && LastOp != TLastOp::None && Mode != TMode::Append && File.good())
        File.seekg(File.tellg());
    LastOp = op;
}

void TFileStream::SeekRelative(std::int64_t offset)
{
    Seek(Position() + offset);
}

std::int64_t TFileStream::SeekEnd()
{
    SeekPending = false;
    File.seekg(0, std::ios::end);
    LastOp = TLastOp::None;
    PosKnown = false;
    return Position();
}

void TFileStream::Flush()
{
    File.flush();
    if (!Good())
        PosKnown = false;
}

void TFileStream::ReadBytes(void* buffer, std::size_t count)
{
    SwitchTo(TLastOp::Read);
    if (!File.read(static_cast<char*>(buffer), static_cast<std::streamsize>(count)))
        std::memset(static_cast<char*>(buffer) + File.gcount(), 0, count - static_cast<std::size_t>(File.gcount()));
    Advance(count);
}

int TFileStream::GetChar()
{
    SwitchTo(TLastOp::Read);
    int c = File.get();
    Advance(1);
    return File.good() ? c : -1;
}

void TFileStream::EndWrite()
{
    Gathering = false;
    std::string bytes;
    bytes.swap(Gathered);
    if (!bytes.empty())
        WriteBytes(bytes.data(), bytes.size());
}

void TFileStream::WriteBytes(const void* buffer, std::size_t count)
{
    if (Gathering) {
        Gathered.append(static_cast<const char*>(buffer), count);
        return;
    }
    SwitchTo(TLastOp::Write);
    File.write(static_cast<const char*>(buffer), static_cast<std::streamsize>(count));
    // Several objects may hold one file: what one writes, the others must read at once.
    // A new file being written by its only owner keeps its buffer.
    if (Mode != TMode::CreateTruncate)
        File.flush();
    if (Mode != TMode::Append)
        Advance(count);
    else if (!Good())
        PosKnown = false;
}

std::uint8_t TFileStream::ReadU8()
{
    unsigned char b[1] = {0};
    ReadBytes(b, 1);
    return b[0];
}

std::uint16_t TFileStream::ReadU16()
{
    unsigned char b[2] = {0, 0};
    ReadBytes(b, 2);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::uint32_t TFileStream::ReadU32()
{
    unsigned char b[4] = {0, 0, 0, 0};
    ReadBytes(b, 4);
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8)
        | (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

std::int64_t TFileStream::ReadI64()
{
    std::uint64_t lo = ReadU32();
    std::uint64_t hi = ReadU32();
    return static_cast<std::int64_t>(lo | (hi << 32));
}

double TFileStream::ReadDouble()
{
    std::uint64_t bits = static_cast<std::uint64_t>(ReadI64());
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

void TFileStream::WriteU8(std::uint8_t v)
{
    WriteBytes(&v, 1);
}

void TFileStream::WriteU16(std::uint16_t v)
{
    unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    WriteBytes(b, 2);
}

void TFileStream::WriteU32(std::uint32_t v)
{
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    WriteBytes(b, 4);
}

void TFileStream::WriteI64(std::int64_t v)
{
    auto u = static_cast<std::uint64_t>(v);
    WriteU32(static_cast<std::uint32_t>(u));
    WriteU32(static_cast<std::uint32_t>(u >> 32));
}

void TFileStream::WriteDouble(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    WriteI64(static_cast<std::int64_t>(bits));
}

void TFileStream::WriteText(const std::string& text)
{
    WriteBytes(text.data(), text.size());
}
