/*
 * Finds files compiled into the program by name in kEmbeddedResources, a table that ends at the
 * first entry with a null Name, and can copy one to disk. Every lookup is a linear scan with
 * exact, case-sensitive comparison.
 */
#include "app/shipped_resource.h"

#include "app/open_with_retry.h"
#include "app/utilities.h"

#include <cstddef>

struct TEmbeddedResource {
    const char* Name;
    const char* Data;
    std::size_t Size;
};
extern const TEmbeddedResource kEmbeddedResources[];

namespace {

const TEmbeddedResource* Find(std::string_view name)
{
    for (const TEmbeddedResource* r = kEmbeddedResources; r->Name; ++r)
        if (name == r->Name)
            return r;
    return nullptr;
}

} // namespace

std::string_view ShippedResource(std::string_view name)
{
    const TEmbeddedResource* r = Find(name);
    return r ? std::string_view(r->Data, r->Size) : std::string_view();
}

bool ShippedResourceExists(std::string_view name)
{
    return Find(name) != nullptr;
}

std::vector<std::string> ShippedResourceNames(std::string_view prefix)
{
    std::vector<std::string> names;
    // An empty prefix lists every name.
    for (const TEmbeddedResource* r = kEmbeddedResources; r->Name; ++r)
        if (std::string_view(r->Name).substr(0, prefix.size()) == prefix)
            names.emplace_back(r->Name);
    return names;
}

bool InstallShippedResource(std::string_view name, const std::string& path)
{
    // An existing file counts as installed even when no shipped file has that name, and it is
    // never overwritten.
    if (FileExists(path))
        return true;
    const TEmbeddedResource* r = Find(name);
    if (!r)
        return false;
    TFileStream out;
    OpenWithRetry(out, path, TFileStream::TMode::CreateTruncate);
    out.WriteBytes(r->Data, r->Size);
    out.Close();
    return out.Good();
}
