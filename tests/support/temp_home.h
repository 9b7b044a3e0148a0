#pragma once
#include <map>
#include <string>
#include <vector>

// A fresh home folder under the system's temporary folder, set as the program's home
// for the test's lifetime and removed afterwards.
class TTempHome {
public:
    TTempHome();
    ~TTempHome();
    TTempHome(const TTempHome&) = delete;
    TTempHome& operator=(const TTempHome&) = delete;

    const std::string& Folder() const { return Path; } // with a trailing '/'
    std::string operator()(const std::string& relative) const { return Path + relative; }

private:
    std::string Path;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
// Every file (path -> bytes) and folder (path -> "<folder>") under folder, to show that
// a command left a home as it was.
std::map<std::string, std::string> SnapshotFolder(const std::string& folder);

// Runs a program with arguments; standard input from `input`. Returns the exit code.
struct TRunResult {
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};
TRunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& input = "");
// quorvix-cli --home HOME args...
TRunResult RunCli(const std::string& home, const std::vector<std::string>& args, const std::string& input = "");
