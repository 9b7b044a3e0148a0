#pragma once
#include <string>

// The folder that holds Data/, Sounds/, Updates/ and the rule module.
// Chosen as: the explicit folder (--home) when given; else QUORVIX_HOME; else the
// executable's folder when it holds a writable Data folder (a portable install);
// else $XDG_DATA_HOME/quorvix (normally ~/.local/share/quorvix).
// The result is absolute and ends with '/'.
std::string ResolveHomeFolder(const std::string& explicitHome, const std::string& exePath);

// The full path of the running executable.
std::string CurrentExecutablePath();
