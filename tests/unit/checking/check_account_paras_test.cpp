/*
 * Tests TCheckAccountParas, the pending work for one account: two flags plus lists of kills,
 * complaints, forwards and retrieves. Each Add call drops an entry whose key equals that of one
 * already listed, so the first entry stays. Merge ORs the flags and adds the other request's
 * entries the same way. Find lookups return the stored fields through out parameters, and Kind
 * ranks a request by what it holds.
 */
#include "checking/check_account_paras.h"

#include <gtest/gtest.h>

namespace {

TKillMessagePara Kill(const std::string& uidl, std::int8_t action, std::int32_t position = 7,
                      std::uint16_t recipients = 0)
{
    // The helper takes the action before the position, while the braced list follows the struct's
    // order: UIDL, position, action, recipients.
    return {uidl, position, action, recipients};
}

TForwardMessagePara Forward(std::int32_t position, const std::string& to, const std::string& cc)
{
    // Fields not set here keep their defaults, so forwards built by this helper differ only in
    // position, To and Cc.
    TForwardMessagePara f;
    f.MessagePosition = position;
    f.To = to;
    f.Cc = cc;
    return f;
}

} // namespace

// Each row gives both starting flags, the other request's flags and the flags wanted after the
// merge; a flag set on either side ends up set, and the receiving request keeps its AccountId.
TEST(CheckAccountParas, MergeTurnsFlagsOnButNeverOff)
{
    struct Case {
        bool Check, Clear, OtherCheck, OtherClear, WantCheck, WantClear;
    };
    const Case cases[] = {
        {true, false, false, false, true, false},
        {false, false, true, false, true, false},
        {false, true, false, false, false, true},
        {false, false, false, true, false, true},
        {true, true, false, false, true, true},
    };
    for (const auto& c : cases) {
        TCheckAccountParas p(4, c.Check, c.Clear);
        p.Merge(TCheckAccountParas(4, c.OtherCheck, c.OtherClear));
        EXPECT_EQ(p.CheckMail, c.WantCheck);
        EXPECT_EQ(p.ClearServerInbox, c.WantClear);
        EXPECT_EQ(p.AccountId, 4);
    }
}

TEST(CheckAccountParas, KillsAreKeyedByUidlAndTheFirstEntryStays)
{
    TCheckAccountParas pending(1, true, false);
    pending.AddKill(Kill("abc", 3, 10, 0));
    TCheckAccountParas other(1, false, false);
    other.AddKill(Kill("abc", 5, 20, 1)); // same id: dropped
    other.AddKill(Kill("ABC", 4, 30, 2)); // other case: another id
    other.AddKill(Kill("def", 3, 40, 0));
    pending.Merge(other);

    ASSERT_EQ(pending.KillMessages().size(), 3u);
    EXPECT_EQ(pending.KillMessages()[0].Uidl, "abc");
    EXPECT_EQ(pending.KillMessages()[1].Uidl, "ABC");
    EXPECT_EQ(pending.KillMessages()[2].Uidl, "def");

    std::int32_t position = 0;
    std::uint16_t recipients = 9;
    // FindKill returns the kill action and writes position and recipients: the first "abc" answers
    // with 3, 10 and 0, not the 5, 20 and 1 of the dropped entry.
    EXPECT_EQ(pending.FindKill("abc", position, recipients), 3);
    EXPECT_EQ(position, 10);
    EXPECT_EQ(recipients, 0);
    EXPECT_EQ(pending.FindKill("ABC", position, recipients), 4);
    EXPECT_EQ(position, 30);
    EXPECT_EQ(recipients, 2);

    // Removing the middle entry leaves the other two in their order.
    pending.RemoveKill("ABC");
    ASSERT_EQ(pending.KillMessages().size(), 2u);
    EXPECT_EQ(pending.KillMessages()[0].Uidl, "abc");
    EXPECT_EQ(pending.KillMessages()[1].Uidl, "def");
    EXPECT_EQ(pending.FindKill("ABC", position, recipients), -1);
}

// With empty lists each lookup overwrites its out parameters with the absent values: position -1,
// recipients 0, mode 255, lines -1; FindKill returns -1 and FindRetrieve false.
TEST(CheckAccountParas, LookupsOnEmptyListsGiveTheAbsentValues)
{
    TCheckAccountParas p(1, true, false);
    std::int32_t position = 5;
    std::uint16_t recipients = 5;
    EXPECT_EQ(p.FindKill("x", position, recipients), -1);
    EXPECT_EQ(position, -1);
    EXPECT_EQ(recipients, 0);

    std::uint8_t mode = 0;
    std::int32_t lines = 0;
    EXPECT_FALSE(p.FindRetrieve("x", position, mode, lines));
    EXPECT_EQ(position, -1);
    EXPECT_EQ(mode, 255);
    EXPECT_EQ(lines, -1);
    EXPECT_FALSE(p.HasKills() || p.HasComplaints() || p.HasForwards() || p.HasRetrieves());
    p.RemoveKill("x"); // nothing to remove
}

TEST(CheckAccountParas, RetrievesAreKeyedByUidl)
{
    TCheckAccountParas p(1, true, false);
    p.AddRetrieve({"u1", 3, 1, 50});
    // Same UIDL as the line above, so this entry is dropped and only the first one's position 3,
    // mode 1 and 50 lines are found.
    p.AddRetrieve({"u1", 4, 3, 0});
    p.AddRetrieve({"u2", 8, 2, 0});
    ASSERT_EQ(p.RetrieveMessages().size(), 2u);
    std::int32_t position = 0;
    std::uint8_t mode = 0;
    std::int32_t lines = 0;
    ASSERT_TRUE(p.FindRetrieve("u1", position, mode, lines));
    EXPECT_EQ(position, 3);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(lines, 50);
}

// A complaint's key is the message position, the recipients compared without regard to case, and
// the template path compared exactly; each row adds one entry after the first and says whether it
// was kept.
TEST(CheckAccountParas, ComplaintKey)
{
    const TSendComplaintMessagePara first{false, 5, "spam@example.com", "/home/q/Data/Complaints/a.txt"};
    struct Case {
        TSendComplaintMessagePara Other;
        bool Added;
    };
    const Case cases[] = {
        {{false, 5, "spam@example.com", "/home/q/Data/Complaints/a.txt"}, false},
        {{true, 5, "spam@example.com", "/home/q/Data/Complaints/a.txt"}, false}, // the kind is no part of the key
        {{false, 5, "SPAM@Example.COM", "/home/q/Data/Complaints/a.txt"}, false},
        {{false, 6, "spam@example.com", "/home/q/Data/Complaints/a.txt"}, true},
        {{false, 5, "abuse@example.com", "/home/q/Data/Complaints/a.txt"}, true},
        {{false, 5, "spam@example.com", "/home/q/Data/Complaints/b.txt"}, true},
        {{false, 5, "spam@example.com", "/home/q/Data/Complaints/A.txt"}, true}, // paths keep their case
    };
    for (const auto& c : cases) {
        TCheckAccountParas p(1, false, false);
        p.AddComplaint(first);
        p.AddComplaint(c.Other);
        EXPECT_EQ(p.SendComplaintMessages().size(), c.Added ? 2u : 1u) << c.Other.Recipients << " " << c.Other.TemplateFile;
    }
}

// A forward's key is the message position, To and Cc compared without regard to case, and the
// attachments, spam report and relay flags; a change in any one of these makes a second entry.
TEST(CheckAccountParas, ForwardKey)
{
    const TForwardMessagePara first = Forward(2, "Ann <ann@example.com>", "");
    struct Case {
        TForwardMessagePara Other;
        bool Added;
    };
    TForwardMessagePara withAttachments = first;
    withAttachments.IncludeAttachments = true;
    TForwardMessagePara report = first;
    report.ReportSpam = true;
    TForwardMessagePara relay = first;
    relay.UseSMTPRelay = true;
    const Case cases[] = {
        {first, false},
        {Forward(2, "ANN <ANN@EXAMPLE.COM>", ""), false},
        {Forward(3, "Ann <ann@example.com>", ""), true},
        {Forward(2, "Bob <bob@example.com>", ""), true},
        {Forward(2, "Ann <ann@example.com>", "Bob <bob@example.com>"), true},
        {withAttachments, true},
        {report, true},
        {relay, true},
    };
    for (const auto& c : cases) {
        TCheckAccountParas p(1, false, false);
        p.AddForward(first);
        p.AddForward(c.Other);
        EXPECT_EQ(p.ForwardMessages().size(), c.Added ? 2u : 1u) << c.Other.To << " " << c.Other.Cc;
    }
}

TEST(CheckAccountParas, CopiesCarryEveryListAndStayIndependent)
{
    TCheckAccountParas p(9, true, true);
    p.AddKill(Kill("k", 4));
    p.AddComplaint({true, 1, "a@b.c", "/t.txt"});
    p.AddForward(Forward(1, "x <x@y.z>", ""));
    p.AddRetrieve({"r", 1, 2, 0});

    TCheckAccountParas copy(p);
    TCheckAccountParas assigned(0, false, false);
    assigned.AddKill(Kill("old", 3));
    // Assignment replaces the earlier "old" kill rather than adding to it, so both copies hold
    // exactly the lists of p.
    assigned = p;
    for (const TCheckAccountParas* c : {&copy, &assigned}) {
        EXPECT_EQ(c->AccountId, 9);
        EXPECT_TRUE(c->CheckMail);
        EXPECT_TRUE(c->ClearServerInbox);
        ASSERT_EQ(c->KillMessages().size(), 1u);
        EXPECT_EQ(c->KillMessages()[0].Uidl, "k");
        EXPECT_EQ(c->SendComplaintMessages().size(), 1u);
        EXPECT_EQ(c->ForwardMessages().size(), 1u);
        EXPECT_EQ(c->RetrieveMessages().size(), 1u);
    }
    // Removing from the copy leaves the source's list untouched.
    copy.RemoveKill("k");
    EXPECT_TRUE(p.HasKills());
}

// Each step adds a part that outranks all earlier ones: forwards over complaints over clearing
// over kills over a plain check.
TEST(CheckAccountParas, KindFollowsTheOrderOfPrecedence)
{
    TCheckAccountParas p(1, true, false);
    EXPECT_EQ(p.Kind(), TCheckRequestKind::Checking);
    p.AddKill(Kill("k", 3));
    EXPECT_EQ(p.Kind(), TCheckRequestKind::Killing);
    p.ClearServerInbox = true;
    EXPECT_EQ(p.Kind(), TCheckRequestKind::Clearing);
    p.AddComplaint({false, 1, "a@b.c", "/t.txt"});
    EXPECT_EQ(p.Kind(), TCheckRequestKind::Complaints);
    p.AddForward(Forward(1, "x <x@y.z>", ""));
    EXPECT_EQ(p.Kind(), TCheckRequestKind::Forwarding);
}
