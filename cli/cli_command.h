#pragma once
#include <functional>
#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <vector>

// Exit codes of quorvix-cli.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;     // the work ran but something failed
constexpr int kExitUsage = 2;      // bad usage or input refused
constexpr int kExitHomeLocked = 3; // the home is locked by a running instance

// The words after the command name, split into options and positional arguments.
class TCliArgs {
public:
    explicit TCliArgs(std::vector<std::string> words) : Words(std::move(words)) {}

    // Splits the words; flags not named in valueFlags or switchFlags are refused.
    // On failure Error holds the message.
    bool Parse(const std::set<std::string>& valueFlags, const std::set<std::string>& switchFlags);

    bool Has(const std::string& flag) const { return Options.count(flag) > 0; }
    std::string Value(const std::string& flag, const std::string& fallback = "") const;
    const std::vector<std::string>& Positional() const { return Rest; }
    const std::vector<std::string>& All() const { return Words; }
    const std::string& Error() const { return ErrorText; }

private:
    std::vector<std::string> Words;
    std::map<std::string, std::string> Options;
    std::vector<std::string> Rest;
    std::string ErrorText;
};

// A whole decimal number within [min, max]; false for anything else.
bool ParseNumber(const std::string& text, long long min, long long max, long long& value);

// Output helpers: code-page text goes out as UTF-8, one line each.
void PrintLine(std::ostream& out, const std::string& codePageText);
void PrintFields(std::ostream& out, const std::vector<std::string>& codePageFields);
// A text made fit for one field: TABs and line ends become blanks (header values may
// span lines).
std::string OneLine(std::string text);
// One error line on standard error; returns the exit code for convenience.
int Fail(int exitCode, const std::string& codePageText);

// One line of standard input without its line end, in the code page (passwords given
// with --password-stdin); empty at the end of the input.
std::string ReadInputLine();

// Takes the single-instance lock of the home for a command that writes data files;
// false (after printing string 1367) when another instance holds it.
bool LockHome();

// Sets the home up before any command runs, as the window does at its start; a home
// another instance holds was set up by that instance and is left alone.
void SetUpHome();

// Commands register themselves by name; "settings get" is registered as "settings".
using TCliHandler = std::function<int(TCliArgs&)>;
struct TCliCommand {
    TCliCommand(const std::string& name, TCliHandler handler);
};
const std::map<std::string, TCliHandler>& CliCommands();
