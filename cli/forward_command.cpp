// forward --account NAME --uidl UIDL --to ADDRESS [--cc TEXT] [--no-attachments] [--direct]:
// sends a stored message on, through the account's SMTP server or by direct delivery.
#include "cli/cli_check_run.h"
#include "cli/cli_command.h"
#include "cli/stored_message.h"

#include "app/settings.h"
#include "platform/codec.h"

namespace {

const char kUsage[] =
    "usage: forward --account NAME --uidl UIDL --to ADDRESS [--cc TEXT] [--no-attachments] [--direct]";

// Checks the options, then turns the stored message into a forward job on a check request for its
// account; the exit code is whatever RunCheckRequests returns.
int RunForward(TCliArgs& args)
{
    if (!args.Parse({"--account", "--uidl", "--to", "--cc"}, {"--no-attachments", "--direct"}))
        return Fail(kExitUsage, args.Error());
    if (!args.Positional().empty() || !args.Has("--account") || !args.Has("--uidl") || !args.Has("--to"))
        return Fail(kExitUsage, kUsage);
    // Addresses are converted from UTF-8 to the code page before they are checked, so the check
    // and the error message use the same bytes that are sent.
    const std::string to = Utf8ToCodePage(args.Value("--to"));
    if (!HasValidAddress(to))
        return Fail(kExitUsage, "no valid address in --to: " + to);
    const std::string cc = Utf8ToCodePage(args.Value("--cc"));
    // An empty --cc skips the check; any other text must contain a valid address.
    if (!cc.empty() && !HasValidAddress(cc))
        return Fail(kExitUsage, "no valid address in --cc: " + cc);
    std::int32_t accountId, position;
    // FindStoredMessage fills in the account id and the message position, or returns the exit code
    // to stop with.
    if (int code = FindStoredMessage(args, accountId, position); code != kExitOk)
        return code;

    TForwardMessagePara forward;
    forward.MessagePosition = position;
    forward.To = to;
    forward.Cc = cc;
    forward.IncludeAttachments = !args.Has("--no-attachments");
    forward.UseSMTPRelay = args.Has("--direct") || TSettings().UseSMTPRelayWhenForwardsMessage();
    // The forward is not sent on its own: it is attached to a check request for that one account
    // and runs as that request's only job.
    TCheckAccountParas request(accountId, false, false);
    request.AddForward(forward);
    return RunCheckRequests({request});
}

TCliCommand gForward("forward", RunForward);

} // namespace
