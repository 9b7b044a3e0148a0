/*
 * Tests CollectComplaintAddresses, which takes a raw header block and the message text and returns
 * each address found, tagged with the field it came from, plus the host domains seen. Listed turns
 * the result into "Source Address" strings so that a whole list can be matched at once. The first
 * test runs one header through folded fields, repeated addresses and ignored fields. The second
 * feeds malformed headers and bare "@" signs, and expects nothing back.
 */
#include "filtering/complaint_addresses.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;

namespace {

std::vector<std::string> Listed(const TComplaintAddresses& found)
{
    std::vector<std::string> listed;
    for (const TFoundAddress& a : found.Addresses)
        listed.push_back(a.Source + " " + a.Address);
    return listed;
}

} // namespace

TEST(ComplaintAddressesTest, HeaderFieldsFoldedLinesReceivedHostsAndTheText)
{
    const std::string header =
        "Received: from mail.Spam-Relay.cn ([10.1.2.3])\r\n"
        "\tby mx.example.com with SMTP; Mon, 9 Sep 2002 11:34:43 +0100\r\n"
        "From: \"Seller\" <sales@Offers.example.org>\r\n"
        "To: me@example.com,\r\n"
        " other@example.net, not-an-address\r\n"
        "to: ME@example.com\r\n"
        "Reply-To: sales@offers.example.org\r\n"
        "Message-Id: <123@ids.example.biz>\r\n"
        "Subject: write to subject@example.info\r\n";
    const std::string text = "Order at orders@shop.example.cn or sales@offers.example.org today.";

    const TComplaintAddresses found = CollectComplaintAddresses(header, text);
    // Once per source, in header order; fields that carry no addresses give none.
    EXPECT_THAT(Listed(found), ElementsAre("From sales@Offers.example.org", "To me@example.com",
                                           "To other@example.net", "Reply-To sales@offers.example.org",
                                           "MessageText orders@shop.example.cn",
                                           "MessageText sales@offers.example.org"));
    // The folded Received field gives both hosts; its IP address is no domain.
    EXPECT_THAT(found.Domains, ElementsAre("example.com", "example.net", "mail.spam-relay.cn", "mx.example.com",
                                           "offers.example.org", "shop.example.cn"));
}

TEST(ComplaintAddressesTest, NothingFoundInAnEmptyOrHostileMessage)
{
    // Each header takes one failure path: empty input, a line with no colon, a continuation with
    // no field before it, an empty field name, an empty angle address and a Received field with no
    // host.
    for (const std::string& header : {std::string(), std::string("no colon here\r\n\tcontinued\r\n: empty name\r\n"),
                                      std::string("From: <@>\r\nReceived: ; not a date\r\n")}) {
        const TComplaintAddresses found = CollectComplaintAddresses(header, "@ nobody@ @nowhere");
        EXPECT_TRUE(found.Addresses.empty()) << header;
        EXPECT_TRUE(found.Domains.empty()) << header;
    }
}
