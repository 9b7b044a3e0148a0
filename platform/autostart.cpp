#include "platform/autostart.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

fs::path EntryPath(const std::string& appTitle)
{
    fs::path config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        config = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        config = fs::path(home) / ".config";
    else
        return {};
    return config / "autostart" / (appTitle + ".desktop");
}

// An Exec argument: inside double quotes " ` $ \ take a backslash; the value itself
// is an escaped string, so every backslash is doubled once more; % is doubled.
std::string QuoteExec(const std::string& path)
{
    std::string out = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$')
            out += R"(\\)";  // \" in the argument, its backslash escaped in the value
        else if (c == '\\')
            out += R"(\\\)"; // \\ in the argument, both escaped in the value
        else if (c == '%')
            out += '%';
        out += c;
    }
    return out + "\"";
}

} // namespace

bool AutostartEnabled(const std::string& appTitle)
{
    fs::path p = EntryPath(appTitle);
    std::error_code ec;
    return !p.empty() && fs::exists(p, ec);
}

void SetAutostart(const std::string& appTitle, const std::string& exePath, bool on)
{
    fs::path p = EntryPath(appTitle);
    if (p.empty())
        return;
    std::error_code ec;
    if (!on) {
        fs::remove(p, ec);
        return;
    }
    fs::create_directories(p.parent_path(), ec);
    std::ofstream out(p, std::ios::trunc);
    out << "[Desktop Entry]\nType=Application\nName=" << appTitle << "\nExec=" << QuoteExec(exePath)
        << "\nX-GNOME-Autostart-enabled=true\n";
}
