/*
 * Scrambles and unscrambles password bytes in place with a key-dependent, reversible map, and
 * holds the key used for them. ScrambleText turns each nonzero byte b into 256 - b, shifts it
 * cyclically within 1..255 by an amount that depends on whether its position is odd or even,
 * reverses the text, then rotates each whole group of three. UnscrambleText undoes the same steps
 * in the opposite order, so the two must always change together.
 */
#include "app/scrambler.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace {

std::atomic<int> gScrambleKey{kBuiltInScrambleKey};

int ActualLength(const char* buffer, int length)
{
    return length == -1 ? static_cast<int>(std::strlen(buffer)) : length;
}

// s1 at odd (1-based) positions, s2 at even ones; remainders truncate toward zero.
void Shifts(int key, int& s1, int& s2)
{
    // With key 200, key % 255 is 200, so s1 = 200 and s2 = -(400 % 255) = -145.
    s1 = key % 255;
    s2 = -((2 * (key % 255)) % 255); // (2*key) rem 255 without overflow
}

} // namespace

void ScrambleText(char* buffer, int key, int length)
{
    int n = ActualLength(buffer, length);
    if (n <= 0)
        return;
    std::vector<int> t(n);
    for (int i = 0; i < n; ++i) {
        int b = static_cast<unsigned char>(buffer[i]);
        t[i] = b == 0 ? 0 : 256 - b;
    }
    int s1, s2;
    Shifts(key, s1, s2);
    for (int i = 0; i < n; ++i) {
        if (t[i] != 0) {
            int s = (i % 2 == 0) ? s1 : s2;
            // Wraps within 1..255: t = 255 and s = 1 give (510 % 255) + 1 = 1.
            t[i] = ((t[i] + s + 254) % 255) + 1;
        }
    }
    std::reverse(t.begin(), t.end());
    // Only whole groups of three rotate; one or two values left at the end keep their place.
    for (int g = 0; g + 3 <= n; g += 3) {
        int x = t[g], y = t[g + 1], z = t[g + 2];
        t[g] = y;
        t[g + 1] = z;
        t[g + 2] = x;
    }
    for (int i = 0; i < n; ++i)
        buffer[i] = static_cast<char>(t[i]);
}

void UnscrambleText(char* buffer, int key, int length)
{
    int n = ActualLength(buffer, length);
    if (n <= 0)
        return;
    std::vector<int> t(n);
    for (int i = 0; i < n; ++i)
        t[i] = static_cast<unsigned char>(buffer[i]);
    for (int g = 0; g + 3 <= n; g += 3) {
        int x = t[g], y = t[g + 1], z = t[g + 2];
        t[g] = z;
        t[g + 1] = x;
        t[g + 2] = y;
    }
    std::reverse(t.begin(), t.end());
    int s1, s2;
    Shifts(key, s1, s2);
    for (int i = 0; i < n; ++i) {
        if (t[i] != 0) {
            int s = (i % 2 == 0) ? s1 : s2;
            t[i] = ((t[i] + 254 - s) % 255 + 255) % 255 + 1;
        }
    }
    for (int i = 0; i < n; ++i) {
        int b = t[i];
        buffer[i] = static_cast<char>(b == 0 ? 0 : 256 - b);
    }
}

int ScrambleKey()
{
    return gScrambleKey.load();
}

void SetScrambleKey(int key)
{
    gScrambleKey.store(key);
}
