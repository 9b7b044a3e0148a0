// A kept mapping followed to its file: the bytes are always the file's as it is now,
// whether it grew, was replaced by a rename (at the same size or not) or shrank.
#include "platform/mapped_file.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace fs = std::filesystem;

namespace {

void WriteFile(const std::string& path, const std::string& bytes, std::ios::openmode mode = std::ios::trunc)
{
    std::ofstream out(path, std::ios::binary | mode);
    out << bytes;
}

void ReplaceFile(const std::string& path, const std::string& bytes)
{
    const std::string written = path + ".new";
    WriteFile(written, bytes);
    fs::rename(written, path);
}

} // namespace

TEST(MappedFileTest, FollowShowsTheFileAsItIsNow)
{
    TTempHome home;
    const std::string path = home("mapped.dat");
    WriteFile(path, "first bytes");
    TMappedFile mapped;
    ASSERT_TRUE(mapped.Follow(path));
    EXPECT_EQ(mapped.Bytes(), "first bytes");

    struct TChange {
        const char* What;
        std::function<void()> Make;
        std::string Expected;
    };
    const TChange changes[] = {
        {"nothing", [] {}, "first bytes"},
        {"written in place", [&] { WriteFile(path, "FIRST", std::ios::in | std::ios::out); }, "FIRST bytes"},
        {"appended", [&] { WriteFile(path, " and more", std::ios::app); }, "FIRST bytes and more"},
        {"appended past a page", [&] { WriteFile(path, std::string(5000, 'x'), std::ios::app); },
         "FIRST bytes and more" + std::string(5000, 'x')},
        {"replaced at the same size", [&] { ReplaceFile(path, std::string(5020, 'y')); }, std::string(5020, 'y')},
        {"replaced by a shorter file", [&] { ReplaceFile(path, "short"); }, "short"},
        {"cut shorter in place", [&] { fs::resize_file(path, 3); }, "sho"},
    };
    for (const TChange& change : changes) {
        change.Make();
        EXPECT_TRUE(mapped.Follow(path)) << change.What;
        // Not printed when they differ: thousands of bytes.
        EXPECT_TRUE(mapped.Bytes() == change.Expected) << change.What << ": " << mapped.Bytes().size() << " bytes";
    }

    fs::remove(path);
    EXPECT_FALSE(mapped.Follow(path));
    EXPECT_TRUE(mapped.Bytes().empty());
}
