/*
 * Reads, writes and frames the UIDL record laid out in the header: the base fields, a 16-bit
 * length, the UIDL's bytes ending in a zero byte, and the end mark. Read, Skip and Frame take
 * UidlLength from the stored data, while SetUidl derives it from the text so that Write can store
 * it.
 */
#include "storage/uidl_record.h"

#include "platform/mbcs.h"

#include <algorithm>
#include <cstring>

std::unique_ptr<TDataFileRecord> TUidlRecord::Clone() const
{
    return std::make_unique<TUidlRecord>();
}

void TUidlRecord::Read(TFileStream& stream)
{
    TSequentialDataFileRecord::Read(stream);
    if (!stream.Good())
        return;
    UidlLength = stream.ReadU16();
    Uidl.clear();
    if (UidlLength != 0) {
        std::string bytes(UidlLength, '\0');
        stream.ReadBytes(bytes.data(), bytes.size());
        // Uidl stops at the first zero byte, so the terminator and anything after it are not kept.
        Uidl.assign(bytes.c_str(), strnlen(bytes.c_str(), bytes.size()));
    }
    ReadEndMark(stream);
}

void TUidlRecord::Write(TFileStream& stream)
{
    TSequentialDataFileRecord::Write(stream);
    stream.WriteU16(UidlLength);
    if (UidlLength != 0) {
        std::string bytes(UidlLength, '\0');
        // Only size - 1 bytes are copied, so the last of the UidlLength bytes stays zero. For
        // example, "abc" with UidlLength 4 is stored as a, b, c, 0.
        Uidl.copy(bytes.data(), bytes.size() - 1);
        stream.WriteBytes(bytes.data(), bytes.size());
    }
    WriteEndMark(stream);
}

void TUidlRecord::Skip(TFileStream& stream)
{
    TSequentialDataFileRecord::Read(stream);
    UidlLength = stream.ReadU16();
    stream.SeekRelative(UidlLength);
    ReadEndMark(stream);
}

std::size_t TUidlRecord::Frame(std::string_view bytes)
{
    const auto u8 = [&](std::size_t at) { return static_cast<std::uint8_t>(bytes[at]); };
    const auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(u8(at) | (u8(at + 1) << 8)); };
    // The first five bytes hold the begin mark, the status and the length, read little-endian;
    // fewer bytes mean the record is not whole yet.
    if (bytes.size() < 5)
        return 0;
    BeginMark = u16(0);
    Status = u8(2);
    UidlLength = u16(3);
    // For "abc", L is 4, so the record is 5 + 4 + 2 = 11 bytes, with its end mark at offset 9.
    const std::size_t length = 5u + UidlLength + 2u;
    if (bytes.size() < length)
        return 0;
    const std::string_view stored = bytes.substr(5, UidlLength);
    Uidl.assign(stored.substr(0, std::min(stored.find('\0'), stored.size())));
    EndMark = u16(5u + UidlLength);
    return length;
}

std::string_view TUidlRecord::StoredForm(std::string_view uidl)
{
    return uidl.substr(0, FittingLength(uidl, kMaxUidlLength));
}

void TUidlRecord::SetUidl(const std::string& text)
{
    Uidl = StoredForm(text);
    // kMaxUidlLength is 65534, so the length plus one is at most 65535 and fits the 16-bit field.
    UidlLength = static_cast<std::uint16_t>(Uidl.size() + 1);
}
