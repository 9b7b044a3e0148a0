#pragma once
#include <initializer_list>
#include <string>
#include <vector>

// The program's string table, in the code page. Numbered texts are those the program
// shows or stores by number; named texts are the others.

// The text with that number; empty when there is none.
std::string LoadMessageText(int number);

// The text with that name; empty when there is none.
std::string LoadNamedText(const std::string& name);

// printf-style formatting of a table text: "%s" and "%d" in order, and the
// positional forms "%0:s", "%1:d".
std::string FormatText(const std::string& format, const std::initializer_list<std::string>& args);
std::string FormatText(const std::string& format, const std::vector<std::string>& args);
