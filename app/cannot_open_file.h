#pragma once
#include <stdexcept>
#include <string>

// The only exception the program raises itself: a file that could not be opened.
// Its message is string 1371 with the file name; when the cause is known and lasting
// (a missing or unwritable folder), the message goes on with that reason.
class ECannotOpenFile : public std::runtime_error {
public:
    explicit ECannotOpenFile(const std::string& fileName, const std::string& reason = std::string());
    const std::string& FileName() const { return Name; }
    const std::string& Reason() const { return Why; }

private:
    std::string Name;
    std::string Why;
};
