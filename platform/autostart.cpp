#include "platform/autostart.h"

#include "platform/home_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

bool IsDefaultHome(const std::string& exePath, const std::string& homeFolder)
{
    return CanonicalFolder(homeFolder) == CanonicalFolder(DefaultHomeFolder(exePath));
}

fs::path EntryPath(const std::string& appTitle, const std::string& exePath, const std::string& homeFolder)
{
    fs::path config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        config = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        config = fs::path(home) / ".config";
    else
        return {};
    std::string name = appTitle;
    if (!IsDefaultHome(exePath, homeFolder))
        name += "-" + PathHash(CanonicalFolder(homeFolder));
    return config / "autostart" / (name + ".desktop");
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

bool AutostartEnabled(const std::string& appTitle, const std::string& exePath, const std::string& homeFolder)
{
    fs::path p = EntryPath(appTitle, exePath, homeFolder);
    std::error_code ec;
    return !p.empty() && fs::exists(p, ec);
}

void SetAutostart(const std::string& appTitle, const std::string& exePath, const std::string& homeFolder, bool on)
{
    fs::path p = EntryPath(appTitle, exePath, homeFolder);
    if (p.empty())
        return;
    std::error_code ec;
    if (!on) {
        fs::remove(p, ec);
        return;
    }
    std::string exec = QuoteExec(exePath);
    if (!IsDefaultHome(exePath, homeFolder))
        exec += " --home " + QuoteExec(homeFolder);
    fs::create_directories(p.parent_path(), ec);
    std::ofstream out(p, std::ios::trunc);
    out << "[Desktop Entry]\nType=Application\nName=" << appTitle << "\nExec=" << exec
        << "\nX-GNOME-Autostart-enabled=true\n";
}
