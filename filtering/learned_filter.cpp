/*
 * Loads, caches and rewrites the learned filter's model file. Readers call CurrentLearnedModel,
 * which keeps one shared model without digests in a mutex-guarded cache keyed by the file's path
 * and identity, and reloads only when either changes. A TLearnSession holds a process-wide lock
 * for its whole life and loads its own copy with digests. It applies each Learn call to that copy,
 * and at Commit writes a temporary file, replaces the real one and publishes a digest-free copy,
 * so readers switch to it without reparsing.
 */
#include "filtering/learned_filter.h"

#include "app/global_names.h"
#include "app/settings.h"
#include "app/string_table.h"
#include "app/trouble_shooting_log.h"
#include "app/utilities.h"
#include "filtering/filter_codes.h"
#include "filtering/learned_features.h"
#include "platform/file_identity.h"
#include "platform/mapped_file.h"
#include "storage/message_record.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace {

// The one model readers share; Path and Identity record which file it came from, so a change to
// either makes the next CurrentLearnedModel load again.
struct TModelCache {
    std::mutex Mutex;
    std::string Path;
    TFileIdentity Identity;
    std::shared_ptr<const TLearnedModel> Model;
};

TModelCache& Cache()
{
    static TModelCache cache;
    return cache;
}

// Learning runs of this process, one at a time.
std::mutex& LearnMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The model the file holds; untrained when it is missing or damaged (logged).
std::shared_ptr<TLearnedModel> LoadModel(const std::string& path, const TFileIdentity& identity, bool withDigests)
{
    auto model = std::make_shared<TLearnedModel>();
    if (!identity.Exists)
        return model;
    // Mapped, not read: the model is copied once, straight into its counts.
    TMappedFile file;
    // A failed map or parse resets whatever Parse had already filled in, so callers never score
    // with half a file.
    if (!file.Map(path) || !TLearnedModel::Parse(file.Bytes(), *model, withDigests)) {
        LogTroubleLine("Learned filter file damaged, treated as untrained: " + path);
        *model = TLearnedModel();
    }
    return model;
}

void Publish(const std::string& path, std::shared_ptr<const TLearnedModel> model)
{
    TModelCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.Mutex);
    cache.Path = path;
    // Identity is read after the replacement, so the next CurrentLearnedModel finds it equal and
    // keeps this model instead of parsing the file again.
    cache.Identity = IdentityOf(path);
    cache.Model = std::move(model);
}

} // namespace

TLearnedSettings ReadLearnedSettings()
{
    TSettings settings;
    TLearnedSettings learned;
    learned.Active = settings.LearnedFilterActive();
    learned.SuspiciousPercent = settings.LearnedSuspiciousPercent();
    learned.SpamPercent = settings.LearnedSpamPercent();
    learned.KillPercent = settings.LearnedKillPercent();
    learned.Kill = settings.LearnedFilterKill();
    return learned;
}

std::uint8_t LearnedAction(double probability, const TLearnedSettings& settings)
{
    const double percent = probability * 100.0;
    // Checked from the strongest action down: with the default settings, 0.995 gives 99.5, which
    // kills when Kill is on and otherwise marks spam.
    if (settings.Kill && percent >= settings.KillPercent)
        return kKillAction;
    if (percent >= settings.SpamPercent)
        return kMarkSpamAction;
    if (percent >= settings.SuspiciousPercent)
        return kMarkSuspiciousAction;
    return kNoMatch;
}

std::string LearnedReason(double probability)
{
    // Shown as a whole percentage that never claims certainty.
    const int percent = std::clamp(static_cast<int>(std::floor(probability * 100.0)), 0, 99);
    // For example, 0.987 gives 98 and 0.9999 gives 99.
    return FormatText(LoadNamedText("LearnedReason"), {std::to_string(percent)});
}

std::shared_ptr<const TLearnedModel> CurrentLearnedModel()
{
    const std::string path = LearnedFilterFilePath();
    const TFileIdentity identity = IdentityOf(path);
    TModelCache& cache = Cache();
    {
        std::lock_guard<std::mutex> lock(cache.Mutex);
        if (cache.Model && cache.Path == path && cache.Identity == identity)
            return cache.Model;
    }
    // Loaded outside the lock, so a parse does not hold up readers of the cached model; two
    // threads may both load, and the one that stores last wins. Digests are skipped because
    // scoring never reads them.
    std::shared_ptr<const TLearnedModel> model = LoadModel(path, identity, false);
    std::lock_guard<std::mutex> lock(cache.Mutex);
    cache.Path = path;
    cache.Identity = identity;
    cache.Model = model;
    return model;
}

std::uint64_t LearnedFileBytes()
{
    return IdentityOf(LearnedFilterFilePath()).Size;
}

// The lock is taken before the file is read, so a second session waits and then loads what the
// first committed.
TLearnSession::TLearnSession() : Lock(LearnMutex())
{
    const std::string path = LearnedFilterFilePath();
    Working = LoadModel(path, IdentityOf(path), true);
}

TLearnSession::~TLearnSession() = default;

void TLearnSession::Learn(const TMessageRecord& message, bool spam)
{
    Learn(LearnedFeatures(message), LearnedDigest(message), spam);
}

void TLearnSession::Learn(const std::vector<std::uint32_t>& features, std::uint64_t digest, bool spam)
{
    switch (Working->Learn(features, digest, spam)) {
    case TLearnedModel::TLearnResult::Learned: ++Counts.Learned; break;
    case TLearnedModel::TLearnResult::Moved: ++Counts.Moved; break;
    case TLearnedModel::TLearnResult::Known: ++Counts.Known; break;
    }
}

void TLearnSession::Reset()
{
    *Working = TLearnedModel();
}

bool TLearnSession::Commit(std::string& error)
{
    const std::string path = LearnedFilterFilePath();
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        const std::string bytes = Working->Serialize();
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        // On a failed write or replacement, the temporary file is removed and the old file and
        // cached model stay as they were.
        if (!out || !ReplaceFileDurably(temporary, path)) {
            std::remove(temporary.c_str());
            error = "cannot write " + path;
            return false;
        }
    }
    // Working keeps its digests, so the session can go on learning after Commit.
    auto published = std::make_shared<TLearnedModel>(*Working);
    published->DropDigests();
    Publish(path, std::move(published));
    return true;
}
