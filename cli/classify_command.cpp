// classify [--account NAME] FILE...: saved messages judged as a check would judge them,
// with nothing stored.
#include "cli/cli_command.h"

#include "app/global_names.h"
#include "app/utilities.h"
#include "checking/message_reader.h"
#include "filtering/compiled_filters.h"
#include "filtering/filter_codes.h"
#include "filtering/filter_evaluation.h"
#include "filtering/filters_dll_proxy.h"
#include "filtering/filters_file.h"
#include "platform/codec.h"
#include "storage/accounts_file.h"
#include "storage/html_format_mail.h"
#include "storage/message_record.h"

#include <algorithm>
#include <iostream>
#include <limits>

namespace {

const char kUsage[] = "usage: classify [--account NAME] FILE...";

// Maps a filter result to the word printed; any other value prints "none" beside its number.
std::string ResultName(std::uint8_t result)
{
    switch (result) {
    case kAcceptAction: return "accept";
    case kMarkSuspiciousAction: return "suspicious";
    case kMarkSpamAction: return "spam";
    case kKillAction: return "kill";
    case kComplainAndKillAction: return "complain-and-kill";
    case kErrorAndKillAction: return "error-and-kill";
    case kIgnoreAction: return "ignore";
    case kFriendResult: return "friend";
    default: return "none";
    }
}

int RunClassify(TCliArgs& args)
{
    if (!args.Parse({"--account"}, {}))
        return Fail(kExitUsage, args.Error());
    if (args.Positional().empty())
        return Fail(kExitUsage, kUsage);

    std::string accountAddress;
    // The account only supplies its e-mail address to classification; without --account the
    // address stays empty.
    if (args.Has("--account")) {
        const std::string name = Utf8ToCodePage(args.Value("--account"));
        const std::string notFound = "no account named " + name;
        // A missing accounts file is reported the same way as an unknown name.
        if (!FileExists(AccountsFilePath()))
            return Fail(kExitUsage, notFound);
        TAccountsFile accounts(TOpenFor::Reading);
        std::int32_t id;
        TAccountRecord account;
        if (!accounts.FindIdByName(name, id) || !accounts.FindById(account, id))
            return Fail(kExitUsage, notFound);
        accountAddress = account.EmailAddress;
    }

    const TFilterSettings settings = ReadFilterSettings();
    const THtmlFormatMail htmlFormat;
    // No attachments folder: attachments are listed, never saved.
    TMessageReader reader("", htmlFormat);
    // Read-only opens: classifying runs while a check or the window holds the home.
    TFiltersFile file(TOpenFor::Reading);
    // The filters are compiled once and reused for every file.
    const auto filters = TCompiledFilters::Of(file);
    int exitCode = kExitOk;
    // An unreadable file is reported and sets a failing exit code, but the remaining files are
    // still classified.
    for (const std::string& file : args.Positional()) {
        std::string raw;
        if (!ReadWholeFile(file, raw)) {
            Fail(kExitFailed, "cannot read " + Utf8ToCodePage(file));
            exitCode = kExitFailed;
            continue;
        }
        TMessageRecord message;
        // The size passed is the file's length, capped at the largest int32 so a huge file does
        // not overflow the parameter.
        reader.Read(raw, std::string(), static_cast<std::int32_t>(std::min<std::size_t>(raw.size(), std::numeric_limits<std::int32_t>::max())),
                    message);
        TFilterOutcome outcome =
            ClassifyMessage(*filters, TFiltersDllProxy::Instance(), message, accountAddress, settings);
        // Each file gives one output line: its name, the numeric result, its word, and the rule
        // description flattened to one line.
        PrintFields(std::cout, {Utf8ToCodePage(file), std::to_string(outcome.Result), ResultName(outcome.Result),
                                OneLine(message.RuleDescription())});
    }
    return exitCode;
}

TCliCommand gClassify("classify", RunClassify);

} // namespace
