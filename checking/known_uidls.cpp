#include "checking/known_uidls.h"

#include "storage/uidl_file.h"

void TKnownUidls::Load(TUidlFile& file)
{
    Positions.clear();
    TUidlRecord record;
    file.First();
    while (!file.AtEnd()) {
        file.ReadNext(record);
        if (record.IsValid())
            Add(record.Uidl, record.Position);
        file.GoToNext();
    }
    file.EndScan();
}

std::int64_t TKnownUidls::Find(const std::string& uidl) const
{
    auto found = Positions.find(uidl);
    return found == Positions.end() ? -1 : found->second.front();
}

void TKnownUidls::Add(const std::string& uidl, std::int64_t position)
{
    Positions[uidl].push_back(position);
}

void TKnownUidls::RemoveFirst(const std::string& uidl)
{
    auto found = Positions.find(uidl);
    if (found == Positions.end())
        return;
    found->second.erase(found->second.begin());
    if (found->second.empty())
        Positions.erase(found);
}
