#pragma once
#include <string>

// The folder that holds Data/, Sounds/, Updates/ and the rule module.
// Chosen as: the explicit folder (--home) when given; else QUORVIX_HOME; else the
// executable's folder when it holds a writable Data folder (a portable install);
// else $XDG_DATA_HOME/quorvix (normally ~/.local/share/quorvix).
// The result is absolute and ends with '/'.
std::string ResolveHomeFolder(const std::string& explicitHome, const std::string& exePath);
// The home the executable takes when neither --home nor QUORVIX_HOME names one.
std::string DefaultHomeFolder(const std::string& exePath);

// The one spelling of a folder however it was reached: absolute, symbolic links
// resolved, ending with '/'. Parts that do not exist yet are only normalised.
std::string CanonicalFolder(const std::string& folder);

// Sixteen hexadecimal digits of a hash of the text: short file names derived from a
// home's path.
std::string PathHash(const std::string& text);

// The full path of the running executable.
std::string CurrentExecutablePath();
