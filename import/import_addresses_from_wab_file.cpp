#include "import/import_addresses_from_wab_file.h"

#include "app/file_stream.h"
#include "app/utilities.h"

namespace {

// Entry k's address; false when it holds a unit outside ASCII or cannot be read.
bool ReadEntry(TFileStream& file, std::int64_t position, std::string& address)
{
    address.clear();
    file.Seek(position);
    for (int unit = 0; unit < TImportAddressesFromWABFile::kEntrySize / 2; ++unit) {
        std::uint16_t c = file.ReadU16();
        // The whole unit counts: its low byte alone would turn other characters into ASCII.
        if (!file.Good() || c >= 0x80)
            return false;
        if (c == 0)
            break;
        address += static_cast<char>(c);
    }
    return true;
}

} // namespace

int TImportAddressesFromWABFile::Import(const std::string& source, bool add)
{
    StartRun();
    TFileStream file;
    if (!FileExists(source) || !file.Open(source, TFileStream::TMode::Read))
        return -1;
    file.Seek(kTableOffsetPosition);
    const std::int64_t table = file.ReadU32();
    const std::uint32_t entries = file.ReadU32();
    if (!file.Good())
        return -1;
    int count = 0;
    bool endedEarly = false;
    std::string address;
    for (std::uint32_t k = 0; k < entries; ++k) {
        if (!ReadEntry(file, table + std::int64_t{kEntrySize} * k, address) || !IsValidEmailAddress(address)) {
            endedEarly = true;
            break;
        }
        if (Take(address, add))
            ++count;
    }
    Filters.Flush();
    return endedEarly && count == 0 ? -1 : count;
}
