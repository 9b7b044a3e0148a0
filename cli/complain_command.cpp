// complain --account NAME --uidl UIDL --to ADDRESS --template FILE [--error-message]:
// sends a complaint (or an error message) about a stored message from a template.
#include "cli/cli_check_run.h"
#include "cli/cli_command.h"
#include "cli/stored_message.h"

#include "app/global_names.h"
#include "filtering/complaints_file.h"
#include "platform/codec.h"

#include <filesystem>

namespace {

const char kUsage[] = "usage: complain --account NAME --uidl UIDL --to ADDRESS --template FILE [--error-message]";

// The file as given, else a bare name in the complaints folder; absolute, as requests
// keep it. Empty when neither exists.
std::string TemplatePath(const std::string& given)
{
    std::filesystem::path path(given);
    if (!std::filesystem::is_regular_file(path) && !path.has_parent_path())
        path = HomePath(kComplaintsFolder) + given;
    if (!std::filesystem::is_regular_file(path))
        return std::string();
    return std::filesystem::absolute(path).string();
}

int RunComplain(TCliArgs& args)
{
    if (!args.Parse({"--account", "--uidl", "--to", "--template"}, {"--error-message"}))
        return Fail(kExitUsage, args.Error());
    if (!args.Positional().empty() || !args.Has("--account") || !args.Has("--uidl") || !args.Has("--to") ||
        !args.Has("--template"))
        return Fail(kExitUsage, kUsage);
    const std::string to = Utf8ToCodePage(args.Value("--to"));
    if (!HasValidAddress(to))
        return Fail(kExitUsage, "no valid address in --to: " + to);
    const std::string templateFile = TemplatePath(Utf8ToCodePage(args.Value("--template")));
    if (templateFile.empty() || TComplaintsFile::DescriptionOf(templateFile).empty())
        return Fail(kExitUsage, "not a template file (missing, or without a Description line): " +
                                    Utf8ToCodePage(args.Value("--template")));
    std::int32_t accountId, position;
    if (int code = FindStoredMessage(args, accountId, position); code != kExitOk)
        return code;

    TCheckAccountParas request(accountId, false, false);
    request.AddComplaint(TSendComplaintMessagePara{args.Has("--error-message"), position, to, templateFile});
    return RunCheckRequests({request});
}

TCliCommand gComplain("complain", RunComplain);

} // namespace
