/*
 * Tests the relay's helpers: DeleteUnsortedStringsDupItems, Prepare building the list of DNS
 * servers from auto-detected and user-defined addresses, and the errors that Prepare and Send
 * throw, whose texts come in a code page and are converted to UTF-8 for comparison.
 */
#include "checking/kdm_smtp_relay.h"

#include "platform/codec.h"

#include <gtest/gtest.h>

// Duplicates are removed in place, and the first occurrence of each string stays where it was.
TEST(KDMSMTPRelay, DeleteUnsortedStringsDupItemsKeepsFirstOccurrencesInOrder)
{
    using List = std::vector<std::string>;
    struct Case {
        List In, Want;
    };
    const Case cases[] = {
        {{}, {}},
        {{"b", "a", "b", "c", "a"}, {"b", "a", "c"}},
        {{"A", "a"}, {"A", "a"}}, // case counts
        {{"x", "x", "x"}, {"x"}},
    };
    for (const Case& c : cases) {
        List list = c.In;
        DeleteUnsortedStringsDupItems(list);
        EXPECT_EQ(list, c.Want);
    }
}

TEST(KDMSMTPRelay, PrepareWithoutAnyDnsServerFailsWithItsText)
{
    TAbortSignal abort;
    TKDMSMTPRelay relay(abort);
    // Auto-detection off and an empty user list leave no server, so Prepare throws and the relay
    // stays unprepared.
    relay.UseAutoDetectedDnsIp = false;
    relay.UseUserDefinedDnsIp = true;
    try {
        relay.Prepare();
        FAIL() << "no exception";
    } catch (const ENoDnsIp& e) {
        EXPECT_EQ(CodePageToUtf8(e.what()), "未检测到DNS服务器设置。");
    }
    EXPECT_FALSE(relay.Prepared());
}

TEST(KDMSMTPRelay, PrepareAsksDuplicateServersOnce)
{
    TAbortSignal abort;
    TKDMSMTPRelay relay(abort);
    relay.UseUserDefinedDnsIp = true;
    relay.UserDefinedDnsIp = {"192.0.2.1", "192.0.2.2", "192.0.2.1"};
    relay.Prepare();
    EXPECT_TRUE(relay.Prepared());
    std::vector<std::string> want = relay.GetAutoDetectedDnsIp();
    want.insert(want.end(), relay.UserDefinedDnsIp.begin(), relay.UserDefinedDnsIp.end());
    DeleteUnsortedStringsDupItems(want);
    EXPECT_EQ(relay.DnsServers(), want);
}

TEST(KDMSMTPRelay, SendWithoutRecipientCannotResolve)
{
    TAbortSignal abort;
    TKDMSMTPRelay relay(abort);
    relay.UserDefinedDnsIp = {"192.0.2.1"};
    relay.UseUserDefinedDnsIp = true;
    relay.Prepare();
    try {
        // A default outgoing message names no recipient, so there is no address to resolve.
        relay.Send(TOutgoingMessage{});
        FAIL() << "no exception";
    } catch (const ECannotResolveDNS& e) {
        EXPECT_EQ(CodePageToUtf8(e.what()), "不能通过DNS服务器解析Email地址。");
    }
}
