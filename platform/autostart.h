#pragma once
#include <string>

// Start with the system: an XDG autostart entry per home. The executable's default
// home has the entry named after the application title, running exePath; any other
// home has its own entry, named after the title and a hash of the home's canonical
// path, running exePath with --home, so that each entry starts the home it was
// written for and no home takes another's entry for its own.
bool AutostartEnabled(const std::string& appTitle, const std::string& exePath, const std::string& homeFolder);
// On writes the home's entry; off removes it. Failures are ignored.
void SetAutostart(const std::string& appTitle, const std::string& exePath, const std::string& homeFolder, bool on);
