#pragma once
#include <string>

// Opens what the user configured as a program or a web page: a program (an executable
// file, or a bare name found on PATH) is started detached without arguments; anything
// else (a web address, a document) goes to the desktop's handler. No shell is involved.
// Silent on failure. The target is a path as the file system names it (its bytes, never
// code-page text) or an address in UTF-8.
void ShellOpen(const std::string& target);
