// learn spam|ham PATH... / learn score FILE... / learn stats / learn reset: the learned
// filter taught, asked and emptied from the command line.
#include "cli/cli_command.h"

#include "checking/learn_sources.h"
#include "checking/message_reader.h"
#include "filtering/learned_features.h"
#include "filtering/learned_filter.h"
#include "platform/codec.h"
#include "storage/html_format_mail.h"
#include "storage/message_record.h"

#include <cstdio>
#include <iostream>
#include <limits>

namespace {

const char kUsage[] = "usage: learn spam|ham PATH... | learn score FILE... | learn stats | learn reset";

// Both counts come from the model passed in, so Teach prints the counts after its commit.
void PrintCounts(const TLearnedModel& model)
{
    PrintFields(std::cout, {"spam", std::to_string(model.SpamCount())});
    PrintFields(std::cout, {"ham", std::to_string(model.HamCount())});
}

// Paths are expanded into files before the lock, so a bad path fails as a usage error without
// taking the home. Files that cannot be read do not stop the others. They are reported only after
// the commit, and any one of them makes the exit code failed.
int Teach(const std::vector<std::string>& paths, bool spam)
{
    std::vector<std::string> files;
    std::string error;
    if (!CollectLearnFiles(paths, files, error))
        return Fail(kExitUsage, Utf8ToCodePage(error));
    if (!LockHome())
        return kExitHomeLocked;
    TLearnSession session;
    std::vector<std::string> unreadable;
    LearnFiles(session, files, spam, nullptr, unreadable);
    if (!session.Commit(error))
        return Fail(kExitFailed, Utf8ToCodePage(error));
    for (const std::string& file : unreadable)
        Fail(kExitFailed, "cannot read " + Utf8ToCodePage(file));
    PrintCounts(session.Model());
    return unreadable.empty() ? kExitOk : kExitFailed;
}

// Scores each file against the current model without locking the home. A file that cannot be read
// or holds no message is reported, and the loop moves on to the next file.
int Score(const std::vector<std::string>& files)
{
    const std::shared_ptr<const TLearnedModel> model = CurrentLearnedModel();
    const THtmlFormatMail htmlFormat;
    TMessageReader reader("", htmlFormat);
    int exitCode = kExitOk;
    for (const std::string& file : files) {
        bool any = false;
        const bool read = ForEachMessageInFile(file, [&](std::string_view raw) {
            // A file holds one message; the first of an mbox stands for it.
            TMessageRecord message;
            // The size argument is capped at the int32 maximum, so a raw message of 3,000,000,000
            // bytes passes 2147483647.
            reader.Read(raw, std::string(),
                        static_cast<std::int32_t>(std::min<std::size_t>(raw.size(), std::numeric_limits<std::int32_t>::max())),
                        message);
            char probability[16];
            // The probability is printed with four decimals, so 0.5 prints as "0.5000".
            std::snprintf(probability, sizeof probability, "%.4f", model->Probability(LearnedFeatures(message)));
            PrintFields(std::cout, {Utf8ToCodePage(file), probability});
            any = true;
            // Returning false stops ForEachMessageInFile after the first message.
            return false;
        });
        if (!read || !any) {
            Fail(kExitFailed, "cannot read " + Utf8ToCodePage(file));
            exitCode = kExitFailed;
        }
    }
    return exitCode;
}

// Each verb has its own argument count: spam, ham and score need at least one path, while stats
// and reset take none.
int RunLearn(TCliArgs& args)
{
    if (!args.Parse({}, {}) || args.Positional().empty())
        return Fail(kExitUsage, args.Error().empty() ? kUsage : args.Error());
    const std::string verb = args.Positional().front();
    const std::vector<std::string> rest(args.Positional().begin() + 1, args.Positional().end());
    if ((verb == "spam" || verb == "ham") && !rest.empty())
        return Teach(rest, verb == "spam");
    if (verb == "score" && !rest.empty())
        return Score(rest);
    if (verb == "stats" && rest.empty()) {
        // Stats only reads, so it takes no lock.
        const std::shared_ptr<const TLearnedModel> model = CurrentLearnedModel();
        PrintCounts(*model);
        PrintFields(std::cout, {"features", std::to_string(model->FeatureCount())});
        PrintFields(std::cout, {"bytes", std::to_string(LearnedFileBytes())});
        return kExitOk;
    }
    if (verb == "reset" && rest.empty()) {
        // Reset changes the stored filter, so it locks the home, empties the session and then
        // commits it.
        if (!LockHome())
            return kExitHomeLocked;
        TLearnSession session;
        session.Reset();
        std::string error;
        if (!session.Commit(error))
            return Fail(kExitFailed, Utf8ToCodePage(error));
        return kExitOk;
    }
    return Fail(kExitUsage, kUsage);
}

TCliCommand gLearn("learn", RunLearn);

} // namespace
