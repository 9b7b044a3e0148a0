#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Many literals looked for in one pass over a text (vectorscan's literal matcher).
// Caseless literals ignore ASCII case only, as the code page's lower-casing does. A hit
// is a byte match: it may start inside a multi-byte character, so a hit only says that
// the literal can be there.
class TLiteralSearch {
public:
    struct TLiteral {
        std::string Bytes;
        bool Caseless = false;
    };

    // An empty list, or one the library cannot compile, makes a search that reports
    // every literal (see Usable).
    explicit TLiteralSearch(const std::vector<TLiteral>& literals);
    ~TLiteralSearch();
    TLiteralSearch(const TLiteralSearch&) = delete;
    TLiteralSearch& operator=(const TLiteralSearch&) = delete;

    bool Usable() const { return Database != nullptr; }
    // Calls found once with the index of each literal that occurs in the text.
    // Safe on several threads at once.
    void Search(std::string_view text, const std::function<void(std::uint32_t)>& found) const;

private:
    // Grows this thread's scratch space for the database, once per search and thread.
    bool FitScratch() const;

    struct hs_database* Database = nullptr;
    std::uint32_t Count = 0;
    // Tells this search from every other made in the process, even one at the same address.
    std::uint64_t Serial = 0;
};
