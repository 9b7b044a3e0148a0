/*
 * Checks that ScrambleText and UnscrambleText undo each other in place, over a given length or up
 * to the first zero byte. It also checks that scrambling never turns a nonzero byte into zero and
 * that the result depends on the key.
 */
#include "app/scrambler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

TEST(Scrambler, RoundTripsEveryLengthAndKey)
{
    // The keys cover zero, both signs, values at byte edges and both ends of int, so any wrap in
    // arithmetic on the key would show as a failed round trip.
    for (int key : {0, 1, -1, 254, 255, -256, 2147483647, -2147483647 - 1, kBuiltInScrambleKey}) {
        for (int length : {1, 2, 3, 4, 100}) {
            std::string plain;
            for (int i = 0; i < length; ++i)
                plain += static_cast<char>(1 + (i * 37) % 255);
            std::string buffer = plain;
            ScrambleText(buffer.data(), key, length);
            EXPECT_EQ(buffer.find('\0'), std::string::npos) << "key " << key << " length " << length;
            EXPECT_EQ(buffer.size(), plain.size());
            UnscrambleText(buffer.data(), key, length);
            EXPECT_EQ(buffer, plain) << "key " << key << " length " << length;
        }
    }
}

TEST(Scrambler, KeepsZeroBytesAndStopsAtTerminator)
{
    std::string text("ab\0cd", 5);
    std::string scrambled = text;
    ScrambleText(scrambled.data(), -77, 5);
    // Exactly one zero remains: the zero in the input stays zero, and no other byte becomes zero.
    EXPECT_EQ(std::count(scrambled.begin(), scrambled.end(), '\0'), 1);
    UnscrambleText(scrambled.data(), -77, 5);
    EXPECT_EQ(scrambled, text);

    char buffer[] = "secret\0tail";
    ScrambleText(buffer, 42); // up to the first zero byte
    // buffer + 7 lies past the zero byte at index 6, so the tail must be untouched.
    EXPECT_STREQ(buffer + 7, "tail");
    EXPECT_STRNE(buffer, "secret");
    UnscrambleText(buffer, 42);
    EXPECT_STREQ(buffer, "secret");
}

TEST(Scrambler, DifferentKeysGiveDifferentForms)
{
    std::string a = "password", b = a;
    ScrambleText(a.data(), 1);
    ScrambleText(b.data(), 2);
    EXPECT_NE(a, b);
}
