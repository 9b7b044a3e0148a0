#pragma once
#include <stdexcept>
#include <string>

// The only exception the program raises itself: a file that could not be opened
// within the retry limit. Its message is string 1371 with the file name.
class ECannotOpenFile : public std::runtime_error {
public:
    explicit ECannotOpenFile(const std::string& fileName);
    const std::string& FileName() const { return Name; }

private:
    std::string Name;
};
