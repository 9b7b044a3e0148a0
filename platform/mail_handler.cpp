/*
 * Finds the program that handles mailto links on a desktop system. xdg-mime is run without a shell
 * and its first output line is taken as a desktop file ID. That ID is looked up in the
 * applications folders of the XDG data directories. The Exec line of the entry's [Desktop Entry]
 * group is unescaped, and its first argument is cut out. A bare program name is then resolved
 * against PATH. Each step returns an empty string on failure, and the next step passes an empty
 * input through as empty.
 */
#include "platform/mail_handler.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string Trim(const std::string& text)
{
    std::size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return std::string();
    return text.substr(begin, text.find_last_not_of(" \t\r\n") + 1 - begin);
}

std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> parts;
    std::stringstream list(text);
    // Empty parts are dropped, so "a::b" or a trailing ':' yields only the named folders.
    for (std::string part; std::getline(list, part, ':');)
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

std::string EnvironmentValue(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

bool IsFile(const fs::path& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// The standard output of a program found on PATH, run with these arguments; empty when
// it cannot be started or ends with an error.
std::string ProgramOutput(const std::vector<std::string>& args)
{
    int out[2];
    // O_CLOEXEC keeps both pipe ends out of the child, except the write end that the dup2 action
    // places on its standard output.
    if (pipe2(out, O_CLOEXEC) != 0)
        return std::string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // Standard input and standard error go to /dev/null, so the program can neither wait on our
    // terminal nor write to it.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Our copy of the write end must be closed here, or the read loop would never see end of file
    // after the child exits.
    close(out[1]);
    std::string text;
    if (started == 0) {
        char buffer[4096];
        for (;;) {
            ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n > 0)
                text.append(buffer, static_cast<std::size_t>(n));
            else if (n == 0 || errno != EINTR)
                break;
        }
    }
    close(out[0]);
    if (started != 0)
        return std::string();
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Output from a program that failed or was killed is discarded, not returned in part.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : std::string();
}

// The string escapes of a desktop entry value.
std::string UnescapeValue(const std::string& value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end of the value has nothing to escape and is kept as it is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        // Any other escaped character stands for itself, so "\\\\" gives one backslash and "\\;"
        // gives ";".
        default: out += value[i]; break;
        }
    }
    return out;
}

// The first argument of an Exec command: arguments are separated by blanks; a quoted
// one keeps its blanks, with \" \` \$ and \\ escaped inside the quotes.
std::string FirstArgument(const std::string& command)
{
    std::string arg;
    bool quoted = false;
    for (std::size_t i = 0; i < command.size(); ++i) {
        char c = command[i];
        if (quoted) {
            // Inside quotes only these four characters may follow a backslash. Any other backslash
            // is kept literally, so "\\a" stays two characters.
            if (c == '\\' && i + 1 < command.size() && std::strchr("\"`$\\", command[i + 1]))
                arg += command[++i];
            else if (c == '"')
                quoted = false;
            else
                arg += c;
        } else if (c == ' ' || c == '\t') {
            // Leading blanks are skipped; the first blank after some text ends the argument. For
            // example, `"/opt/my app/run" %u` gives /opt/my app/run.
            if (!arg.empty())
                break;
        } else if (c == '"') {
            quoted = true;
        } else {
            arg += c;
        }
    }
    return arg;
}

// A bare program name as the shell would find it on PATH; empty when it is not there.
std::string FindOnPath(const std::string& name)
{
    for (const auto& folder : SplitList(EnvironmentValue("PATH", "/usr/local/bin:/usr/bin:/bin"))) {
        fs::path candidate = fs::path(folder) / name;
        // The candidate must be a regular file that we may execute; the first such match in PATH
        // order wins.
        if (IsFile(candidate) && access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return std::string();
}

} // namespace

std::string DefaultMailtoDesktopId()
{
    std::string output = ProgramOutput({"xdg-mime", "query", "default", "x-scheme-handler/mailto"});
    return Trim(output.substr(0, output.find('\n')));
}

std::string FindDesktopEntry(const std::string& desktopId)
{
    // Rejecting a '/' keeps the ID from naming a path outside the applications folders.
    if (desktopId.empty() || desktopId.find('/') != std::string::npos)
        return std::string();
    std::vector<std::string> folders = {
        EnvironmentValue("XDG_DATA_HOME", EnvironmentValue("HOME", "") + "/.local/share")};
    for (const auto& folder : SplitList(EnvironmentValue("XDG_DATA_DIRS", "/usr/local/share:/usr/share")))
        folders.push_back(folder);
    for (const auto& folder : folders) {
        fs::path entry = fs::path(folder) / "applications" / desktopId;
        if (IsFile(entry))
            return entry.string();
    }
    return std::string();
}

std::string DesktopEntryProgram(const std::string& entryPath)
{
    std::ifstream in(entryPath);
    std::string group;
    for (std::string line; std::getline(in, line);) {
        line = Trim(line);
        if (!line.empty() && line[0] == '[') {
            group = line;
            continue;
        }
        std::size_t equals = line.find('=');
        // Only a line in the [Desktop Entry] group counts. The key is compared after trimming, so
        // "Exec =" matches, but "Exec[de]" does not.
        if (group != "[Desktop Entry]" || equals == std::string::npos || Trim(line.substr(0, equals)) != "Exec")
            continue;
        std::string program = FirstArgument(UnescapeValue(Trim(line.substr(equals + 1))));
        // The first Exec line decides the result. An empty program, or one given with a path, is
        // returned without any PATH lookup.
        if (program.empty() || program.find('/') != std::string::npos)
            return program;
        return FindOnPath(program);
    }
    return std::string();
}

std::string MailtoHandlerProgram()
{
    std::string entry = FindDesktopEntry(DefaultMailtoDesktopId());
    return entry.empty() ? std::string() : DesktopEntryProgram(entry);
}
