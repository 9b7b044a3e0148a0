#pragma once
#include <string>

// The system's mail handler: the desktop entry that xdg-mime names as the default
// handler of mailto links, and the program its command starts.

// The desktop file ID of the default mailto handler ("thunderbird.desktop"); empty
// when xdg-mime is missing or names none. xdg-mime is found on PATH and run with an
// argument list, never through a shell.
std::string DefaultMailtoDesktopId();

// The desktop entry file with that ID in the applications folders of $XDG_DATA_HOME
// and $XDG_DATA_DIRS (first found wins); empty when there is none. An ID holding a
// '/' names no entry.
std::string FindDesktopEntry(const std::string& desktopId);

// The program that the Exec command of the file's [Desktop Entry] group starts: its
// first argument, unquoted and unescaped, looked up on PATH when it is a bare name;
// empty when the file has no command.
std::string DesktopEntryProgram(const std::string& entryPath);

// The three together; empty when no handler is set or it names no program.
std::string MailtoHandlerProgram();
