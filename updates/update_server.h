#pragma once
#include <cstdint>
#include <string>

// Addresses on the update server: its base URL (the setting UpdateServerURL) joined to a
// path. Without a configured server the address is no URL and every download fails.
std::string UpdateServerAddress(const std::string& path);
// "update/" + the number with ten digits + ".dat".
std::string FilterUpdateAddress(std::uint32_t updateNumber);
std::string FiltersModuleAddress();
