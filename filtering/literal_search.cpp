#include "filtering/literal_search.h"

#include <hs/hs.h>

#include <atomic>
#include <cstdint>

namespace {

// One scratch per thread, grown to fit every database the thread searches with.
struct TScratch {
    hs_scratch_t* Space = nullptr;
    // The search the space was last grown for. Asking the library whether it fits costs
    // a processor feature query (cpuid, slow on a virtual machine), more than searching
    // a message; a space never shrinks, so it fits that search for good.
    std::uint64_t FittedSearch = 0;
    ~TScratch() { hs_free_scratch(Space); }
};

thread_local TScratch tScratch;

std::atomic<std::uint64_t> gSearchesMade{0};

struct TSearchCall {
    const std::function<void(std::uint32_t)>* Found;
};

int OnMatch(unsigned int id, unsigned long long, unsigned long long, unsigned int, void* context)
{
    (*static_cast<TSearchCall*>(context)->Found)(id);
    return 0;
}

} // namespace

TLiteralSearch::TLiteralSearch(const std::vector<TLiteral>& literals)
    : Count(static_cast<std::uint32_t>(literals.size())), Serial(++gSearchesMade)
{
    if (literals.empty())
        return;
    std::vector<const char*> expressions;
    std::vector<std::size_t> lengths;
    std::vector<unsigned> flags, ids;
    for (std::uint32_t i = 0; i < Count; ++i) {
        expressions.push_back(literals[i].Bytes.data());
        lengths.push_back(literals[i].Bytes.size());
        flags.push_back(HS_FLAG_SINGLEMATCH | (literals[i].Caseless ? HS_FLAG_CASELESS : 0u));
        ids.push_back(i);
    }
    hs_compile_error_t* error = nullptr;
    hs_database_t* database = nullptr;
    if (hs_compile_lit_multi(expressions.data(), flags.data(), ids.data(), lengths.data(), Count, HS_MODE_BLOCK,
                             nullptr, &database, &error)
        != HS_SUCCESS) {
        hs_free_compile_error(error);
        return;
    }
    Database = database;
}

TLiteralSearch::~TLiteralSearch()
{
    hs_free_database(Database);
}

bool TLiteralSearch::FitScratch() const
{
    if (tScratch.FittedSearch == Serial)
        return true;
    if (hs_alloc_scratch(Database, &tScratch.Space) != HS_SUCCESS)
        return false;
    tScratch.FittedSearch = Serial;
    return true;
}

void TLiteralSearch::Search(std::string_view text, const std::function<void(std::uint32_t)>& found) const
{
    // The library takes a 32-bit length.
    if (Database && text.size() <= UINT32_MAX && FitScratch()) {
        TSearchCall call{&found};
        if (hs_scan(Database, text.data(), static_cast<unsigned>(text.size()), 0, tScratch.Space, OnMatch, &call)
            == HS_SUCCESS)
            return;
    }
    // Without the library's answer every literal counts as found; the rules decide.
    for (std::uint32_t i = 0; i < Count; ++i)
        found(i);
}
