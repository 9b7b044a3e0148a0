/*
 * Checks that DNS servers are read from a resolv.conf-style file: only nameserver lines with an
 * address count, they come back in file order, and a missing file yields none.
 */
#include "platform/dns_servers.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

TEST(DnsServers, NameserverLinesInFileOrder)
{
    TTempHome home;
    // Indented, tab-separated and trailing-comment nameserver lines still count, while a bare
    // nameserver line with no address is skipped.
    WriteFileBytes(home("resolv.conf"), "# comment\nsearch example.com\nnameserver 10.0.0.1\n"
                                        "options timeout:1\n  nameserver\t10.0.0.2 # trailing\nnameserver\n"
                                        "nameserver ::1\n");
    EXPECT_EQ(SystemDnsServers(home("resolv.conf")), (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "::1"}));
    EXPECT_TRUE(SystemDnsServers(home("missing.conf")).empty());
}
