#pragma once
#include <string>
#include <vector>

// The DNS servers of the system: the addresses of the "nameserver" lines of the
// resolver configuration, in file order; empty when the file is missing.
std::vector<std::string> SystemDnsServers(const std::string& resolvConf = "/etc/resolv.conf");
