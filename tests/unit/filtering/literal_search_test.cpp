// Many literals in one pass: which literals a text holds, with searches of different
// sizes taking turns on one thread and on several (each thread's scratch space is grown
// once per search and kept).
#include "filtering/literal_search.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

std::set<std::uint32_t> Found(const TLiteralSearch& search, std::string_view text)
{
    std::set<std::uint32_t> found;
    search.Search(text, [&](std::uint32_t literal) { found.insert(literal); });
    return found;
}

// Literals "w0 " … of count, every third caseless, and one long one.
std::vector<TLiteralSearch::TLiteral> Numbered(int count)
{
    std::vector<TLiteralSearch::TLiteral> literals;
    for (int i = 0; i < count; ++i)
        literals.push_back({"w" + std::to_string(i) + " ", i % 3 == 0});
    literals.push_back({std::string(200, 'z'), false});
    return literals;
}

} // namespace

TEST(LiteralSearch, ReportsEachLiteralTheTextHoldsOnce)
{
    const TLiteralSearch search({{"free", true}, {"Click Here", false}, {"\xC4\xE3\xBA\xC3", false}, {"x", false}});
    ASSERT_TRUE(search.Usable());
    struct TCase {
        std::string Text;
        std::set<std::uint32_t> Want;
    };
    const TCase cases[] = {
        {"", {}},
        {"FREE free Free", {0}},
        {"click here", {}},
        {"please Click Here now", {1}},
        {"\xC4\xE3\xBA\xC3 x", {2, 3}},
        {"fre e", {}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Found(search, c.Text), c.Want) << c.Text;
}

TEST(LiteralSearch, SearchesOfDifferentSizesTakeTurnsOnOneThreadAndOnSeveral)
{
    std::optional<TLiteralSearch> small(std::in_place, Numbered(2));
    const TLiteralSearch large(Numbered(3000));
    const std::string text = "W0 w1 w2999 W2999 " + std::string(200, 'z');
    auto check = [&] {
        for (int round = 0; round < 3; ++round) {
            EXPECT_EQ(Found(*small, text), (std::set<std::uint32_t>{0, 1, 2}));
            EXPECT_EQ(Found(large, text), (std::set<std::uint32_t>{0, 1, 2999, 3000}));
        }
    };
    check();
    std::thread other(check);
    other.join();

    // A search made where another was: the space grown for the old one says nothing of it.
    small.reset();
    small.emplace(Numbered(5000));
    EXPECT_EQ(Found(*small, text), (std::set<std::uint32_t>{0, 1, 2999, 5000}));
    EXPECT_EQ(Found(large, text), (std::set<std::uint32_t>{0, 1, 2999, 3000}));
}
