#pragma once
#include <string>

// Start with the system: an XDG autostart entry named after the application title.
bool AutostartEnabled(const std::string& appTitle);
// On writes the entry running exePath; off removes it. Failures are ignored.
void SetAutostart(const std::string& appTitle, const std::string& exePath, bool on);
