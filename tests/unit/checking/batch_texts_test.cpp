/*
 * Tests how the batch texts are chosen: BatchKind picks one kind for a whole list of account
 * requests, BatchStartText turns that kind into the opening status text, and BatchSummary joins
 * the pieces of the closing status line from summed results. All texts come back in a code page
 * and are converted to UTF-8 before they are compared.
 */
#include "checking/batch_texts.h"
#include "platform/codec.h"

#include <gtest/gtest.h>

namespace {

// Fixes the time piece at "9:05", so each expected summary differs only in its prefix and its
// counter pieces; sendBatch picks the operation prefix over the check prefix.
std::string Summary(const TCheckAccountResults& results, bool sendBatch)
{
    return CodePageToUtf8(BatchSummary(results, sendBatch, "9:05"));
}

} // namespace

TEST(BatchTexts, KindIsDecidedByTheFirstSendingRequestElseByClearingThenKills)
{
    // Builds a request for account 1 with any mix of clearing, one kill, one complaint and one
    // forward.
    auto request = [](bool clear, bool kill, bool complain, bool forward) {
        // The check flag is set only when the request sends nothing.
        TCheckAccountParas r(1, !complain && !forward, clear);
        if (kill)
            r.AddKill(TKillMessagePara{"u1", -1, 3, 0});
        if (complain)
            r.AddComplaint(TSendComplaintMessagePara{false, 0, "a@example.com", "/t.txt"});
        if (forward)
            r.AddForward(TForwardMessagePara{0, "b@example.com", "", false, false, false});
        return r;
    };
    const TCheckAccountParas check = request(false, false, false, false);
    const TCheckAccountParas clear = request(true, false, false, false);
    const TCheckAccountParas kill = request(false, true, false, false);
    const TCheckAccountParas complain = request(false, false, true, false);
    const TCheckAccountParas forward = request(false, false, false, true);
    // Complaints and forwarding are decided by whichever comes first in the list, so the last two
    // rows give different kinds for the same three requests in another order. Without a sending
    // request, clearing outranks killing.
    const struct {
        std::vector<TCheckAccountParas> Requests;
        TCheckRequestKind Kind;
        const char* Text;
    } cases[] = {
        {{}, TCheckRequestKind::Checking, "正检查邮件..."},
        {{check, check}, TCheckRequestKind::Checking, "正检查邮件..."},
        {{check, kill}, TCheckRequestKind::Killing, "正杀除服务器上的邮件..."},
        {{kill, clear}, TCheckRequestKind::Clearing, "开始清空帐户服务器上的收件箱..."},
        {{clear, complain, forward}, TCheckRequestKind::Complaints, "开始发送投诉或报错邮件..."},
        {{kill, forward, complain}, TCheckRequestKind::Forwarding, "开始转发邮件..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(BatchKind(c.Requests), c.Kind);
        EXPECT_EQ(CodePageToUtf8(BatchStartText(BatchKind(c.Requests))), c.Text);
    }
}

TEST(BatchTexts, SummaryPiecesInOrder)
{
    TCheckAccountResults connectFailed;
    connectFailed.ConnectFailed = 3; // every account of the batch
    TCheckAccountResults forwarded;
    forwarded.ForwardedCount = 2;
    TCheckAccountResults cancelledWithErrors;
    cancelledWithErrors.Cancelled = 1;
    cancelledWithErrors.ErrorCount = 2;
    cancelledWithErrors.NewCount = 4;
    cancelledWithErrors.KilledCount = 1;
    TCheckAccountResults sent;
    sent.ComplaintsSentCount = 1;
    sent.ErrorMessagesSentCount = 2;
    sent.ErrorCount = 1;

    EXPECT_EQ(Summary(connectFailed, false), "上次检查时间：9:05，有错误，没有发现新邮件");
    EXPECT_EQ(Summary(forwarded, true), "上次操作时间：9:05，转发了 2 封邮件");
    EXPECT_EQ(Summary(cancelledWithErrors, false), "上次检查时间：9:05，用户取消，发现了 4 封新邮件，杀除了 1 封邮件");
    // One complaint plus two error messages are reported as a single count of 3.
    EXPECT_EQ(Summary(sent, true), "上次操作时间：9:05，有错误，发送了 3 封投诉或报错邮件");
    EXPECT_EQ(Summary(TCheckAccountResults(), false), "上次检查时间：9:05，没有发现新邮件");
}
