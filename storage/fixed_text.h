#pragma once
#include "app/file_stream.h"

#include <string>

// Text in fixed-size byte fields of n bytes: at most n-1 bytes of text, the rest
// zero. Longer texts are cut to the field (on a character boundary).
std::string ReadPlainText(TFileStream& stream, int n);
void WritePlainText(TFileStream& stream, const std::string& text, int n);
// The same with the text part scrambled with the program's key.
std::string ReadScrambledText(TFileStream& stream, int n);
void WriteScrambledText(TFileStream& stream, const std::string& text, int n);
