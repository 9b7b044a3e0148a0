/*
 * Keeps a per-account list of sent UIDLs with their flags in a small binary file. Read loads the
 * whole file and parses the entries after the magic and version. It returns nothing when the
 * header is wrong or an entry is cut off. Add rebuilds the full content from the current entries
 * plus the new one, writes it to a temporary file, and puts it in place through
 * ReplaceFileDurably, so the file is never rewritten in place.
 */
#include "storage/sent_complaints_file.h"

#include "app/global_names.h"
#include "app/utilities.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

constexpr char kMagic[] = "QXSC";
// Four bytes: the magic without its terminating zero.
constexpr std::size_t kMagicSize = 4;
constexpr std::uint16_t kVersion = 1;

void PutU16(std::string& bytes, std::uint16_t value)
{
    // Little-endian: low byte first.
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>(value >> 8);
}

std::uint16_t GetU16(const std::string& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

} // namespace

TSentComplaintsFile::TSentComplaintsFile(std::int32_t accountId)
    : FileName(HomePath(std::string(kMailFolder) + "Sent" + std::to_string(accountId) + ".dat"))
{
}

bool TSentComplaintsFile::Exists() const
{
    return FileExists(FileName);
}

std::vector<TSentComplaintsFile::TEntry> TSentComplaintsFile::Read() const
{
    std::vector<TEntry> entries;
    std::ifstream in(FileName, std::ios::binary);
    if (!in)
        return entries;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Needs the 4 magic bytes and a 2-byte version equal to kVersion; anything else reads as no
    // entries.
    if (bytes.size() < kMagicSize + 2 || bytes.compare(0, kMagicSize, kMagic) != 0 ||
        GetU16(bytes, kMagicSize) != kVersion)
        return entries;
    // Trailing bytes too few to hold a 4-byte entry header are ignored.
    for (std::size_t at = kMagicSize + 2; at + 4 <= bytes.size();) {
        const std::uint16_t flags = GetU16(bytes, at);
        const std::size_t length = GetU16(bytes, at + 2);
        at += 4;
        // A length running past the end discards every entry read so far, not only the last one.
        if (at + length > bytes.size())
            return {};
        entries.push_back({bytes.substr(at, length), flags});
        at += length;
    }
    return entries;
}

bool TSentComplaintsFile::Add(const TEntry& entry) const
{
    std::string bytes(kMagic, kMagicSize);
    PutU16(bytes, kVersion);
    std::vector<TEntry> entries = Read();
    entries.push_back(entry);
    for (const TEntry& e : entries) {
        // UIDLs longer than 65535 bytes are cut to fit the 16-bit length.
        const std::size_t length = std::min<std::size_t>(e.Uidl.size(), 0xFFFF);
        PutU16(bytes, e.Flags);
        PutU16(bytes, static_cast<std::uint16_t>(length));
        bytes.append(e.Uidl, 0, length);
    }
    const std::string temporary = TempFileName(FileName, true);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // When the write or flush fails, the old file is left as it was.
        if (!out.flush())
            return false;
    }
    return ReplaceFileDurably(temporary, FileName);
}

void TSentComplaintsFile::Clear() const
{
    std::error_code ec;
    std::filesystem::remove(FileName, ec);
}
