#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The private home of one fuzzing process: made on first use under the system's
// temporary folder, set as the program's home and removed at exit. Inputs only ever
// become the contents of files whose names the target chooses.
const std::string& FuzzHome();

// Removes the files under Data/ of the home, so that every input starts afresh.
void ClearFuzzHome();

// Writes bytes to a file of the home (relative name), replacing what was there.
void WriteHomeFile(const std::string& relative, std::string_view bytes);

inline std::string_view FuzzBytes(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// Stops the process with a message when a property of a target does not hold, so that
// libFuzzer (and the replay) report the input.
void FuzzCheck(bool holds, const char* what);
