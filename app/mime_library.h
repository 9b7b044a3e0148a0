#pragma once
#include <string>

// GMime needs one initialisation per process before any of its parsers runs; every
// caller of GMime calls this first (it is cheap after the first call).
void InitMimeLibrary();

// A header text (code page) with its RFC 2047 encoded words decoded into the code
// page; the other bytes are taken as UTF-8 when they are that, else as the code page.
std::string DecodeHeaderWords(const std::string& headerText);
