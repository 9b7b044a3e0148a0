// The learned filter's file: its checksum is the one models were first written with, so
// that every file written before still loads, and a change anywhere is seen.
#include "filtering/learned_model.h"

#include "filtering/learned_features.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

TLearnedModel Learned()
{
    TLearnedModel model;
    model.Learn({0, 1, 5, 1000, kLearnedFeatureSlots - 1}, 0x1234, true);
    model.Learn({1, 7, 65536, 65537}, 0x5678, false);
    return model;
}

std::uint64_t Checksum(const std::string& file)
{
    std::uint64_t sum;
    std::memcpy(&sum, file.data() + file.size() - sizeof sum, sizeof sum);
    return sum;
}

} // namespace

TEST(LearnedModel, FileKeepsItsChecksumAndAnyChangedByteIsSeen)
{
    TLearnedModel empty;
    EXPECT_EQ(Checksum(empty.Serialize()), 939980829537606901ull);
    const std::string file = Learned().Serialize();
    EXPECT_EQ(Checksum(file), 9660615425408489655ull);
    TLearnedModel loaded;
    ASSERT_TRUE(TLearnedModel::Parse(file, loaded, true));
    EXPECT_EQ(loaded.Serialize(), file);
    // A byte changed where the counts are zero, beside a count, and in a digest.
    for (std::size_t at : {std::size_t{32 + 4 * 100}, std::size_t{32 + 4 * 5 + 1}, file.size() - 12}) {
        std::string damaged = file;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x40);
        EXPECT_FALSE(TLearnedModel::Parse(damaged, loaded, true)) << at;
    }
}
