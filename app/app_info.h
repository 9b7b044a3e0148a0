#pragma once
#include <cstdint>
#include <string>

// The application's identity and its folders. The identity is compiled in; the
// version triple comes from the build's project version.
struct TAppInfo {
    std::string ExeName;    // full path of the running executable
    std::string ExeFolder;  // its folder, with a trailing '/'
    std::string Folder;     // the home: Data/, Sounds/, Updates/ live here; trailing '/'
    std::string CompanyName;
    std::string ProductName; // the application title
    std::uint16_t VersionMajor = 0;
    std::uint16_t VersionMinor = 0;
    std::uint16_t VersionRelease = 0;

    TAppInfo() = default;
    TAppInfo(const std::string& exePath, const std::string& homeFolder);
};

// The one instance every part of the program uses; SetUpAppInfo runs first thing.
const TAppInfo& AppInfo();
void SetUpAppInfo(const std::string& exePath, const std::string& homeFolder);
