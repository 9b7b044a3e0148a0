/*
 * Turns the words after a command name into options and positional arguments, and gives every
 * command the same number parsing, output and error helpers. Text is kept in the code page inside
 * the program and converted to UTF-8 only on output, and from UTF-8 when read from standard input.
 * LockHome and SetUpHome guard the home folder with the single-instance lock. Commands reach the
 * registry through TCliCommand objects built during static initialization; CliCommands then
 * returns the filled map.
 */
#include "cli/cli_command.h"

#include "app/app_info.h"
#include "app/settings.h"
#include "app/string_table.h"
#include "filtering/home_setup.h"
#include "platform/codec.h"
#include "platform/instance_lock.h"

#include <cerrno>
#include <cstdlib>
#include <iostream>

// Options and Rest are cleared first, so a second call splits Words again from scratch. A word
// counts as a flag only when it starts with "--" and is longer than two characters, so "--" alone
// and "-x" become positional. A repeated flag keeps its last value.
bool TCliArgs::Parse(const std::set<std::string>& valueFlags, const std::set<std::string>& switchFlags)
{
    Options.clear();
    Rest.clear();
    for (std::size_t i = 0; i < Words.size(); ++i) {
        const std::string& w = Words[i];
        if (w.size() > 2 && w.compare(0, 2, "--") == 0) {
            if (valueFlags.count(w)) {
                if (i + 1 >= Words.size()) {
                    ErrorText = "missing value for " + w;
                    return false;
                }
                // The next word is taken as the value whatever it looks like: "--to --x" sets --to
                // to "--x".
                Options[w] = Words[++i];
            } else if (switchFlags.count(w)) {
                // Switches are stored with an empty value; only their presence, tested by Has,
                // carries meaning.
                Options[w] = "";
            } else {
                ErrorText = "unknown option " + w;
                return false;
            }
        } else {
            Rest.push_back(w);
        }
    }
    return true;
}

std::string TCliArgs::Value(const std::string& flag, const std::string& fallback) const
{
    auto it = Options.find(flag);
    return it == Options.end() ? fallback : it->second;
}

// strtoll accepts leading blanks and a sign, but nothing may follow the digits: "12x" stops end at
// 'x' and is refused.
bool ParseNumber(const std::string& text, long long min, long long max, long long& value)
{
    char* end = nullptr;
    // Reset so that an ERANGE left by an earlier call is not read as an overflow here.
    errno = 0;
    long long v = std::strtoll(text.c_str(), &end, 10);
    // The empty test is needed because strtoll on "" returns 0 with end already at the terminator.
    if (text.empty() || *end != '\0' || errno != 0 || v < min || v > max)
        return false;
    value = v;
    return true;
}

void PrintLine(std::ostream& out, const std::string& codePageText)
{
    out << CodePageToUtf8(codePageText) << '\n';
}

std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    return text;
}

void PrintFields(std::ostream& out, const std::vector<std::string>& codePageFields)
{
    std::string line;
    for (std::size_t i = 0; i < codePageFields.size(); ++i) {
        if (i > 0)
            line += '\t';
        line += codePageFields[i];
    }
    PrintLine(out, line);
}

int Fail(int exitCode, const std::string& codePageText)
{
    PrintLine(std::cerr, codePageText);
    return exitCode;
}

// A CR before the newline is dropped, so input with CRLF line ends gives the same text as LF
// input.
std::string ReadInputLine()
{
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return Utf8ToCodePage(line);
}

bool LockHome()
{
    // Static, so once acquired the lock stays held until the program exits and later calls return
    // true at once.
    static TInstanceLock lock;
    if (lock.Held())
        return true;
    if (lock.Acquire(AppInfo().Folder))
        return true;
    Fail(kExitHomeLocked, FormatText(LoadMessageText(1367), {AppInfo().ProductName}));
    return false;
}

void SetUpHome()
{
    // Held only while the home is set up: a command that only reads does not keep the
    // window out.
    TInstanceLock lock;
    if (lock.Acquire(AppInfo().Folder))
        PrepareHome();
    else
        LoadPasswordSettings();
}

namespace {

// A function-local static is built on first use, so TCliCommand objects in other files can
// register during static initialization, whatever the order in which those files are initialized.
std::map<std::string, TCliHandler>& Registry()
{
    static std::map<std::string, TCliHandler> commands;
    return commands;
}

} // namespace

TCliCommand::TCliCommand(const std::string& name, TCliHandler handler)
{
    // Registering a name again replaces the earlier handler.
    Registry()[name] = std::move(handler);
}

const std::map<std::string, TCliHandler>& CliCommands()
{
    return Registry();
}
