/*
 * Indexes an account's live UIDL entries by UIDL. Load reads the file once, and after that Add,
 * Find and RemoveFirst keep the index in step. Each distinct UIDL's bytes are copied once into
 * blocks, and both maps key on views of those bytes, so Later shares First's view.
 */
#include "checking/known_uidls.h"

#include "storage/uidl_file.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

} // namespace

void TKnownUidls::Load(TUidlFile& file)
{
    First.clear();
    Later.clear();
    Blocks.clear();
    BlockLeft = 0;
    BlockEnd = nullptr;
    // Room for every record at once: growing by rehashing cost as much as the reading.
    First.reserve(file.ReadRecordCount());
    file.ReadLive([this](const TUidlRecord& record) { Add(record.Uidl, record.Position); });
}

std::string_view TKnownUidls::Keep(const std::string& uidl)
{
    // A UIDL longer than a whole block gets a block of its own exact size; whatever was left in
    // the old block stays unused.
    if (uidl.size() > BlockLeft) {
        const std::size_t size = std::max(kBlockSize, uidl.size());
        Blocks.push_back(std::make_unique_for_overwrite<char[]>(size));
        BlockEnd = Blocks.back().get();
        BlockLeft = size;
    }
    char* kept = BlockEnd;
    std::memcpy(kept, uidl.data(), uidl.size());
    BlockEnd += uidl.size();
    BlockLeft -= uidl.size();
    return std::string_view(kept, uidl.size());
}

std::int64_t TKnownUidls::Find(std::string_view uidl) const
{
    auto found = First.find(uidl);
    return found == First.end() ? -1 : found->second;
}

void TKnownUidls::Add(const std::string& uidl, std::int64_t position)
{
    auto found = First.find(uidl);
    if (found == First.end())
        First.emplace(Keep(uidl), position);
    else
        Later[found->first].push_back(position);
}

void TKnownUidls::RemoveFirst(const std::string& uidl)
{
    auto found = First.find(uidl);
    if (found == First.end())
        return;
    auto later = Later.find(found->first);
    if (later == Later.end()) {
        First.erase(found);
        return;
    }
    // The earliest later position moves up: with positions 10, 40 and 70, removing gives 40 as the
    // first, with 70 left as a later one.
    found->second = later->second.front();
    later->second.erase(later->second.begin());
    if (later->second.empty())
        Later.erase(later);
}
