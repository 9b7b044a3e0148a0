// report-spam --account NAME --uidl UIDL: sends a stored message's full source to the
// report-spam address of the settings.
#include "cli/cli_check_run.h"
#include "cli/cli_command.h"
#include "cli/stored_message.h"

#include "app/settings.h"

namespace {

const char kUsage[] = "usage: report-spam --account NAME --uidl UIDL";

// Unlike forward, this takes no --to, --cc or --direct: the address and the relay choice both come
// from the settings.
int RunReportSpam(TCliArgs& args)
{
    if (!args.Parse({"--account", "--uidl"}, {}))
        return Fail(kExitUsage, args.Error());
    if (!args.Positional().empty() || !args.Has("--account") || !args.Has("--uidl"))
        return Fail(kExitUsage, kUsage);
    TSettings settings;
    const std::string address = settings.ReportSpamAddress();
    // A missing address is a usage error found before the message lookup.
    if (address.empty())
        return Fail(kExitUsage, "no report-spam address: set ReportSpamAddress (section Service) first");
    std::int32_t accountId, position;
    if (int code = FindStoredMessage(args, accountId, position); code != kExitOk)
        return code;

    // Only To is set, and ReportSpam marks the job as a spam report rather than a plain forward.
    TForwardMessagePara report;
    report.MessagePosition = position;
    report.To = address;
    report.ReportSpam = true;
    report.UseSMTPRelay = settings.UseSMTPRelayWhenReportsSpam();
    TCheckAccountParas request(accountId, false, false);
    request.AddForward(report);
    return RunCheckRequests({request});
}

TCliCommand gReportSpam("report-spam", RunReportSpam);

} // namespace
