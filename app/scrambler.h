#pragma once
#include <string>

// The reversible scrambler of every stored password. Nonzero bytes stay nonzero and
// zero bytes stay zero, so a scrambled text keeps its length and its terminator.
// length -1 means the bytes before the first zero byte.
void ScrambleText(char* buffer, int key, int length = -1);
void UnscrambleText(char* buffer, int key, int length = -1);

// The key every stored text is scrambled with: the setting ScrambleKey, whose default
// is the built-in value. Read from the settings once, when the home is set up.
constexpr int kBuiltInScrambleKey = 0x2F1B6E35;
int ScrambleKey();
void SetScrambleKey(int key);
