/*
 * Builds a throwaway home for tests, plus helpers to inspect files and run the command-line
 * program. TTempHome makes a unique folder and points the session bus at a path that does not
 * exist. It then registers the folder as the program's home, marks the calling thread as main and
 * creates the home's folders. Its destructor removes the tree and ignores errors. RunProgram forks
 * and execs a program with piped standard streams, and RunCli puts the home argument in front.
 * SnapshotFolder and the byte helpers let a test compare a home before and after a command.
 */
#include "support/temp_home.h"

#include "app/app_info.h"
#include "app/folders.h"
#include "app/open_with_retry.h"
#include "app/utilities.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

TTempHome::TTempHome()
{
    // mkdtemp rewrites the trailing XXXXXX in place, which is why the pattern is a mutable string
    // passed through data().
    std::string pattern = (fs::temp_directory_path() / "quorvix-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    // The trailing '/' lets Folder() and operator() users append relative names directly.
    Path = pattern + "/";
    // No test reaches the user's own desktop keyring: the programs it starts find no
    // Secret Service, unless a test starts its own.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvix-test-bus", 1);
    SetUpAppInfo(QUORVIX_CLI, Path);
    MarkMainThread();
    CreateFolders();
}

TTempHome::~TTempHome()
{
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(Path, ec);
}

std::string ReadFileBytes(const std::string& path)
{
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::map<std::string, std::string> SnapshotFolder(const std::string& folder)
{
    std::map<std::string, std::string> tree;
    // Keys are full path strings, so the sorted map of two snapshots can be compared directly with
    // ==.
    for (const auto& e : fs::recursive_directory_iterator(folder))
        tree[e.path().string()] = e.is_regular_file() ? ReadFileBytes(e.path().string()) : "<folder>";
    return tree;
}

TRunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& input)
{
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0)
        throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid == 0) {
        // In the child, the pipe ends become descriptors 0, 1 and 2, and all six originals are
        // closed. The parent then sees end-of-file once the child is done.
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            close(fd);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. 127 is the usual "could not run" status, and _exit skips
        // the parent's exit handlers.
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (!input.empty() && write(in[1], input.data(), input.size()) < 0) {
        // the program may not read its input
    }
    // Closing the write end gives the child end-of-file on its input.
    close(in[1]);
    TRunResult result;
    // Both pipes are drained in one poll loop, so the child cannot stall on a full stderr pipe
    // while the parent waits on stdout.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0)
            break;
        for (auto& f : fds) {
            if (f.fd < 0 || !(f.revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[4096];
            ssize_t n = read(f.fd, buffer, sizeof buffer);
            // A zero or failed read closes that pipe and sets its fd to -1, which poll ignores.
            // The loop ends when both are closed.
            if (n <= 0) {
                close(f.fd);
                f.fd = -1;
                --open;
            } else {
                (f.fd == out[0] ? result.Out : result.Err).append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal reports -1.
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TRunResult RunCli(const std::string& home, const std::vector<std::string>& args, const std::string& input)
{
    std::vector<std::string> all = {"--home", home};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(QUORVIX_CLI, all, input);
}
