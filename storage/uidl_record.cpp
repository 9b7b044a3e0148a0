#include "storage/uidl_record.h"

#include "platform/mbcs.h"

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

void TUidlRecord::SetUidl(const std::string& text)
{
    Uidl = text.substr(0, FittingLength(text, kMaxUidlLength));
    UidlLength = static_cast<std::uint16_t>(Uidl.size() + 1);
}
