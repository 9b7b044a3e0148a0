/*
 * Reads the resolver file's lines in order and keeps the second word of each line whose first word
 * is nameserver. A missing file makes getline fail at once and gives an empty list.
 */
#include "platform/dns_servers.h"

#include <fstream>
#include <sstream>

std::vector<std::string> SystemDnsServers(const std::string& resolvConf)
{
    std::vector<std::string> servers;
    std::ifstream in(resolvConf);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string keyword;
        std::string address;
        if (words >> keyword && keyword == "nameserver" && words >> address)
            servers.push_back(address);
    }
    return servers;
}
