/*
 * Runs the filters file: the rule records of a TSequentialDataFile, scanned with First, ReadNext
 * and GoToNext under a filter held in Iteration that AcceptScanRecord applies to each record.
 * Opening a writer goes through the open protocol shared in gFiltersState and then merges the user
 * rules kept in Filters.usr into the file once. EvaluateMessage scans in file order with one
 * TFilterMessageContext and lets the rule module overrule the result, so the order OrderedRewrite
 * gives the file, pass by pass, is the order of evaluation. Methods that set their own Iteration
 * save and restore the caller's.
 */
#include "filtering/filters_file.h"

#include "app/global_names.h"
#include "app/open_with_retry.h"
#include "app/utilities.h"
#include "filtering/filter_message_context.h"
#include "filtering/filters_dll_proxy.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

TFileClassState gFiltersState;
// Counts calls to DiscardReadAhead across all instances; atomic so that any thread may read it.
std::atomic<std::uint64_t> gWriteGeneration{0};

// The ordered rewrite's passes: the order of evaluation by action and KillAnyway.
struct TPass {
    TCodeSet Actions;
    bool WithoutKillAnyway;
    bool WithKillAnyway;

    // A rule belongs to a pass when its action is in the pass's set and the pass takes its
    // KillAnyway state; a kill rule with KillAnyway is taken by the first pass only, one without
    // it by the third.
    bool Takes(const TGeneralFilterRecord& f) const
    {
        return Actions.test(f.ActionType) && (f.KillAnyway() ? WithKillAnyway : WithoutKillAnyway);
    }
};

const std::vector<TPass>& OrderedPasses()
{
    static const TCodeSet kills = CodeSet({kKillAction, kComplainAndKillAction, kErrorAndKillAction});
    // Order: kill actions with KillAnyway, then accept, then kill actions without KillAnyway, then
    // mark-spam, then mark-suspicious. The sets and flags don't overlap, so a rule is taken by at
    // most one pass, and a rule whose action is in no set is taken by none.
    static const std::vector<TPass> passes = {{kills, false, true},
                                              {CodeSet({kAcceptAction}), true, true},
                                              {kills, true, false},
                                              {CodeSet({kMarkSpamAction}), true, true},
                                              {CodeSet({kMarkSuspiciousAction}), true, true}};
    return passes;
}

// Whether a writer opening the file now would merge Filters.usr into it: a file that
// fails the header check (or is missing) is rebuilt, which merges, and so is one whose
// user rules were never merged.
bool WriterWouldMergeSafetyCopy(TFiltersFile& file)
{
    // An unreadable header, an older-version header or a clear merged flag each count as a merge
    // to come.
    THeaderCheckResult result{};
    return !file.ReadHeader(result) || result.OlderVersion || !file.UserRulesMerged();
}

// The live records of a filters file read without opening it for use (Filters.usr).
std::vector<TFilterRecord> ReadRecordsOf(const std::string& path)
{
    std::vector<TFilterRecord> records;
    TFileStream source;
    // A missing or unopenable file yields an empty list, as does a header that fails to read.
    if (!FileExists(path) || !source.Open(path, TFileStream::TMode::Read))
        return records;
    TFiltersFileHeader header;
    header.Read(source);
    if (!source.Good())
        return records;
    // Records start at the header's own recorded size.
    source.Seek(header.HeaderSize);
    TFilterRecord r;
    for (;;) {
        r.Read(source);
        // Reading ends at the first record that fails to read, normally at the end of the file.
        if (!source.Good())
            break;
        // Records failing IsValid and those with status kDeleted are dropped; the rest stay in
        // file order.
        if (r.IsValid() && r.Status != TManyRecordsDataFileRecord::kDeleted)
            records.push_back(r);
    }
    return records;
}

} // namespace

TFiltersFile::TFiltersFile(TOpenFor openFor)
    : TSequentialDataFile(FiltersFilePath(), std::make_unique<TFiltersFileHeader>(), std::make_unique<TFilterRecord>(),
                          openFor)
{
    // A reader neither takes part in the open protocol nor merges.
    if (Reader)
        return;
    // Opening is true only inside the open protocol, so a Rebuild that the protocol triggers knows
    // it runs at opening and merges Filters.usr first.
    Opening = true;
    EnterOpenProtocol(gFiltersState);
    Opening = false;
    MergeUserRules();
}

bool TFiltersFile::MergeSafetyCopy(bool rewrite)
{
    std::string userRules = DataFilePath(kUserFiltersFileName);
    // Without Filters.usr the merged flag stays as it was and false is returned.
    if (!FileExists(userRules))
        return false;
    // All kinds are added, rules similar to ones already in the file are skipped, and rewrite
    // decides whether the additions are put into evaluation order at once.
    Import(userRules, kAllKinds, true, rewrite);
    // Set even when every rule of the copy was already present.
    SetUserRulesMerged(true);
    return true;
}

void TFiltersFile::MergeUserRules()
{
    // Only while no other instance holds the file, since the merge rewrites it.
    gFiltersState.Lock.Enter();
    // The lock is taken and left by hand, so an exception leaves it before being passed on.
    try {
        // An open count of 1 for this file name means this instance is the only one holding the
        // file.
        if (gFiltersState.OpenCounts[FileName] == 1 && !UserRulesMerged())
            MergeSafetyCopy(true);
    } catch (...) {
        gFiltersState.Lock.Leave();
        throw;
    }
    gFiltersState.Lock.Leave();
}

void TFiltersFile::IterateByKinds(const TCodeSet& kinds, bool includeUser, bool includeSystem)
{
    // Starting from a fresh TIteration clears any action filter left by an earlier
    // IterateByActions.
    Iteration = TIteration();
    Iteration.Kinds = kinds;
    Iteration.IncludeUser = includeUser;
    Iteration.IncludeSystem = includeSystem;
}

void TFiltersFile::IterateByActions(const TCodeSet& actions, bool includeUser, bool includeSystem,
                                    bool includeWithoutKillAnyway, bool includeWithKillAnyway)
{
    Iteration = TIteration();
    Iteration.ByActions = true;
    Iteration.Actions = actions;
    Iteration.IncludeUser = includeUser;
    Iteration.IncludeSystem = includeSystem;
    Iteration.IncludeWithoutKillAnyway = includeWithoutKillAnyway;
    Iteration.IncludeWithKillAnyway = includeWithKillAnyway;
}

bool TFiltersFile::AcceptScanRecord(const TManyRecordsDataFileRecord& record) const
{
    // The base class's test comes first; a record it rejects is not looked at further.
    if (!TSequentialDataFile::AcceptScanRecord(record))
        return false;
    const TGeneralFilterRecord& f = static_cast<const TFilterRecord&>(record).Filter;
    if (Iteration.ByActions) {
        if (!Iteration.Actions.test(f.ActionType))
            return false;
        // The rule passes when its KillAnyway state is one the iteration includes; with both flags
        // false every rule fails.
        if (!(Iteration.IncludeWithoutKillAnyway && !f.KillAnyway()) && !(Iteration.IncludeWithKillAnyway && f.KillAnyway()))
            return false;
    } else if (!Iteration.Kinds.test(f.FilterType)) {
        return false;
    }
    // Kind or action has passed; now system rules need IncludeSystem and the others IncludeUser,
    // except that kinds in kSuspiciousKinds pass either way.
    return (Iteration.IncludeSystem && f.IsSystemFilter()) || (Iteration.IncludeUser && !f.IsSystemFilter())
        || kSuspiciousKinds.test(f.FilterType);
}

std::int64_t TFiltersFile::FindSimilar(const TGeneralFilterRecord& filter)
{
    TFilterRecord& r = FilterRecord();
    // The scan runs under whatever Iteration the caller set, so only the records it accepts are
    // compared.
    First();
    while (!AtEnd()) {
        ReadNext(r);
        if (Stream.Good() && r.IsValid() && r.Filter.IsSimilarTo(filter)) {
            // The scan is ended before returning the position, so the file is not left inside a
            // scan.
            EndScan();
            return r.Position;
        }
        GoToNext();
    }
    EndScan();
    return -1;
}

std::uint8_t TFiltersFile::ReadAttributesAt(std::int64_t position)
{
    // ClearState first, so an end-of-file or failure left by an earlier read does not block the
    // seek.
    Stream.ClearState();
    // position is the record's start; the attributes byte lies kFilterOffset (3) plus the rule's
    // own attributes offset into the record.
    Stream.Seek(position + TFilterRecord::kAttributesOffset);
    return Stream.ReadU8();
}

std::int32_t TFiltersFile::ReadHitCountAt(std::int64_t position)
{
    Stream.ClearState();
    // The hit count lies at 3 + TGeneralFilterRecord::kStoredSize, 143 in the stored layout, right
    // after the rule.
    Stream.Seek(position + TFilterRecord::kHitCountOffset);
    return Stream.ReadI32();
}

void TFiltersFile::WriteHitCountAt(std::int64_t position, std::int32_t hitCount)
{
    Stream.ClearState();
    Stream.Seek(position + TFilterRecord::kHitCountOffset);
    // Written in place, without rewriting the rest of the record.
    Stream.WriteI32(hitCount);
}

void TFiltersFile::SetRecipientsForAction(std::uint8_t action, std::uint16_t recipients)
{
    // The caller's iteration is kept while every record, user and system, is visited.
    TIteration saved = Iteration;
    IterateByKinds(kAllKinds, true, true);
    TFilterRecord& r = FilterRecord();
    First();
    while (!AtEnd()) {
        ReadNext(r);
        if (Stream.Good() && r.IsValid() && r.Filter.ActionType == action) {
            r.Filter.ActionExtInfo = recipients;
            // Each record with that action is rewritten at its own position with the new
            // recipients.
            WriteAt(r, r.Position);
        }
        GoToNext();
    }
    EndScan();
    Iteration = saved;
}

TFilterOutcome TFiltersFile::EvaluateMessage(const TMessageRecord& message, const std::string& accountAddress,
                                             const TFilterTypeSwitches& typeActive, std::int32_t defaultLookIn,
                                             const TFiltersDllProxy& module)
{
    // The context prepares each text transformation once for all the rules of this message.
    TFilterMessageContext context(message, defaultLookIn);
    TFilterOutcome outcome;
    // Switched-off types are left out by the scan, which then skips them undecoded.
    TIteration saved = Iteration;
    TCodeSet kinds = kAllKinds;
    // typeActive is indexed by filter type; a false entry drops that type from the kinds the scan
    // accepts.
    for (std::size_t type = 0; type < typeActive.size(); ++type)
        if (!typeActive[type])
            kinds.reset(type);
    IterateByKinds(kinds, true, true);
    TFilterRecord& r = FilterRecord();
    First();
    while (!AtEnd()) {
        ReadNext(r);
        if (Stream.Good() && r.IsValid()) {
            std::uint8_t action = r.Filter.Match(message, accountAddress, context, outcome.Reason);
            if (action != kNoMatch) {
                // The first matching rule in file order decides; later rules are not read.
                outcome.Decide(r.Filter, action, r.Position);
                break;
            }
        }
        GoToNext();
    }
    EndScan();
    Iteration = saved;
    // The module is consulted even when no rule matched.
    module.Overrule(outcome, context);
    return outcome;
}

std::vector<TFilterRecord> TFiltersFile::EvaluationRecords()
{
    // A reader sees what the next writer would make of a file that is missing, damaged
    // or lacks the user rules: those of Filters.usr merged, in evaluation order.
    const bool merge = Reader && WriterWouldMergeSafetyCopy(*this);
    TIteration saved = Iteration;
    IterateByKinds(kAllKinds, true, true);
    std::vector<TFilterRecord> records;
    TFilterRecord& r = FilterRecord();
    First();
    while (!AtEnd()) {
        ReadNext(r);
        if (Stream.Good() && r.IsValid())
            records.push_back(r);
        GoToNext();
    }
    EndScan();
    Iteration = saved;
    if (!merge)
        return records;

    // As the merge and the ordered rewrite would leave the file.
    for (TFilterRecord& copy : ReadRecordsOf(DataFilePath(kUserFiltersFileName))) {
        auto similar = [&](const TFilterRecord& kept) { return kept.Filter.IsSimilarTo(copy.Filter); };
        if (std::any_of(records.begin(), records.end(), similar))
            continue;
        copy.HitCount = 0;
        copy.Filter.Attributes &= static_cast<std::uint8_t>(~kDeleteMarkAttribute);
        records.push_back(std::move(copy));
    }
    std::vector<TFilterRecord> ordered;
    // The passes then put the list into the order OrderedRewrite would write.
    for (const TPass& pass : OrderedPasses())
        for (const TFilterRecord& record : records)
            if (pass.Takes(record.Filter))
                ordered.push_back(record);
    return ordered;
}


std::uint64_t TFiltersFile::WriteGeneration()
{
    return gWriteGeneration.load();
}

void TFiltersFile::DiscardReadAhead()
{
    // A write bumps the counter, so a value saved from WriteGeneration before it no longer
    // matches.
    ++gWriteGeneration;
}

void TFiltersFile::OrderedRewrite(bool writeSafetyCopy)
{
    // The new file is built under a temporary name and swapped in only at the end by
    // ReplaceWithTemporary.
    std::string temporaryName = TempFileName(FileName, true);
    TFileStream temporary, safety;
    OpenWithRetry(temporary, temporaryName, TFileStream::TMode::CreateTruncate);
    Stream.ClearState();
    // The header is read fresh from disk, so its version, flags and update number carry into the
    // new file.
    Header->Read(Stream);
    TFiltersFileHeader& header = FiltersHeader();
    // Written now to hold its place, and again at the end with the counts.
    header.Write(temporary);
    if (writeSafetyCopy) {
        std::string safetyName = DataFilePath(kUserFiltersFileName);
        // Any earlier Filters.usr is removed before it is made again.
        std::remove(safetyName.c_str());
        OpenWithRetry(safety, safetyName, TFileStream::TMode::CreateTruncate);
        header.Write(safety);
    }

    TIteration saved = Iteration;
    TFilterRecord& r = FilterRecord();
    std::uint32_t written = 0, userWritten = 0;
    for (const TPass& pass : OrderedPasses()) {
        // Each pass scans the whole file for its actions and KillAnyway state, user and system
        // rules alike.
        IterateByActions(pass.Actions, true, true, pass.WithoutKillAnyway, pass.WithKillAnyway);
        First();
        while (!AtEnd()) {
            ReadNext(r);
            // A record that fails to read or validate ends this pass's scan.
            if (!Stream.Good() || !r.IsValid())
                break;
            r.Write(temporary);
            ++written;
            // The safety copy gets only the rules that are not system rules.
            if (writeSafetyCopy && !r.Filter.IsSystemFilter()) {
                r.Write(safety);
                ++userWritten;
            }
            GoToNext();
        }
        EndScan();
    }
    Iteration = saved;

    // Both files are written with no deleted records counted; the safety copy counts only its user
    // rules.
    header.DeletedCount = 0;
    if (writeSafetyCopy) {
        header.RecordCount = userWritten;
        header.Write(safety);
        safety.Close();
    }
    header.RecordCount = written;
    header.Write(temporary);
    ReplaceWithTemporary(temporary, temporaryName);
}

void TFiltersFile::Export(const std::string& path, const TCodeSet& kinds)
{
    // Any existing target file is removed first.
    std::remove(path.c_str());
    TFileStream target;
    OpenWithRetry(target, path, TFileStream::TMode::CreateTruncate);
    Stream.ClearState();
    Header->Read(Stream);
    TFiltersFileHeader& header = FiltersHeader();
    header.Write(target);

    TIteration saved = Iteration;
    // User rules of the given kinds only, though kSuspiciousKinds still pass as AcceptScanRecord
    // lets them.
    IterateByKinds(kinds, true, false);
    TFilterRecord& r = FilterRecord();
    std::uint32_t count = 0;
    First();
    while (!AtEnd()) {
        ReadNext(r);
        if (Stream.Good() && r.IsValid()) {
            r.Write(target);
            ++count;
        }
        GoToNext();
    }
    EndScan();
    Iteration = saved;

    // The header copied from the file is written again with the exported count.
    header.RecordCount = count;
    header.DeletedCount = 0;
    header.Write(target);
    target.Close();
}

int TFiltersFile::Import(const std::string& path, const TCodeSet& kinds, bool add, bool rewrite)
{
    TFileStream source;
    // Returns 0 when the file is missing or unopenable, or when its header fails to read.
    if (!FileExists(path) || !source.Open(path, TFileStream::TMode::Read))
        return 0;
    TFiltersFileHeader header;
    header.Read(source);
    if (!source.Good())
        return 0;
    source.Seek(header.HeaderSize);
    int count = 0;
    TFilterRecord r;
    for (;;) {
        r.Read(source);
        if (!source.Good())
            break;
        // Invalid, deleted and unwanted-kind records are skipped, and so are rules similar to one
        // already in the file.
        if (!r.IsValid() || r.Status == TManyRecordsDataFileRecord::kDeleted || !kinds.test(r.Filter.FilterType))
            continue;
        if (FindSimilar(r.Filter) >= 0)
            continue;
        // count is the number of new rules; with add false nothing is written and Import only
        // counts them.
        ++count;
        if (add) {
            // An added rule starts with hit count 0 and without the delete mark.
            r.HitCount = 0;
            r.Filter.Attributes &= static_cast<std::uint8_t>(~kDeleteMarkAttribute);
            Append(r);
        }
    }
    // The file is reordered only when rules were actually added and a rewrite was asked for.
    if (add && rewrite && count > 0)
        OrderedRewrite(false);
    return count;
}

std::uint32_t TFiltersFile::ReadHeaderU32(std::int64_t offset)
{
    Stream.ClearState();
    Stream.Seek(offset);
    return Stream.ReadU32();
}

void TFiltersFile::WriteHeaderU32(std::int64_t offset, std::uint32_t value)
{
    Stream.ClearState();
    Stream.Seek(offset);
    Stream.WriteU32(value);
    // Flushed at once, so the header field reaches the file before the next access.
    Stream.Flush();
}

std::uint32_t TFiltersFile::FiltersVersion()
{
    return ReadHeaderU32(TFiltersFileHeader::kFiltersVersionOffset);
}

void TFiltersFile::SetFiltersVersion(std::uint32_t version)
{
    WriteHeaderU32(TFiltersFileHeader::kFiltersVersionOffset, version);
}

TDateTime TFiltersFile::FiltersDate()
{
    return FiltersDateOfVersion(FiltersVersion());
}

std::uint32_t TFiltersFile::UpdateNumber()
{
    return ReadHeaderU32(TFiltersFileHeader::kUpdateNumberOffset);
}

void TFiltersFile::SetUpdateNumber(std::uint32_t number)
{
    WriteHeaderU32(TFiltersFileHeader::kUpdateNumberOffset, number);
}

bool TFiltersFile::UserRulesMerged()
{
    Stream.ClearState();
    Stream.Seek(TFiltersFileHeader::kUserRulesMergedOffset);
    // Any nonzero byte counts as merged.
    return Stream.ReadU8() != 0;
}

void TFiltersFile::SetUserRulesMerged(bool merged)
{
    Stream.ClearState();
    Stream.Seek(TFiltersFileHeader::kUserRulesMergedOffset);
    Stream.WriteU8(merged ? 1 : 0);
    Stream.Flush();
}

void TFiltersFile::Rebuild(THeaderCheckResult&)
{
    // A file that was only left open keeps its rule-set version, merge flag and update
    // number: losing them would make the next update start over.
    auto header = std::make_unique<TFiltersFileHeader>();
    const TFiltersFileHeader& old = FiltersHeader();
    // Values are carried over only from a header whose signature matches a fresh one; otherwise
    // the rebuilt header keeps its defaults.
    if (old.Signature == header->Signature) {
        header->FiltersVersion = old.FiltersVersion;
        header->UserRulesMerged = old.UserRulesMerged;
        header->UpdateNumber = old.UpdateNumber;
    }
    RebuildWith(std::move(header), nullptr);
    // The ordered rewrite below replaces Filters.usr with the user records of this
    // file, so the copy is merged first: it holds the user rules and friends as the
    // last rewrite left them, which a damaged file may have lost and an older or
    // foreign file (not merged yet) never had. Not for a compaction of a sound file,
    // where a rule deleted since that rewrite would come back.
    if (Opening)
        MergeSafetyCopy(false);
    // The rewrite also makes Filters.usr again from the user rules now in the file.
    OrderedRewrite(true);
}

TDateTime FiltersDateOfVersion(std::uint32_t version)
{
    if (version == 0)
        return kEmptyDate;
    char text[16];
    // Uses the same ten-digit form as the module version, and its first eight digits are read as
    // year, month and day; a result of 0.0 means unreadable and becomes kEmptyDate.
    std::snprintf(text, sizeof text, "%010u", static_cast<unsigned>(version));
    TDateTime date = DateFromYYYYMMDD(text);
    return date == 0.0 ? kEmptyDate : date;
}

bool PeekFiltersVersion(const std::string& path, std::uint32_t& version)
{
    TFileStream stream;
    // Reads only the header, without opening the file for use; version is left untouched whenever
    // false is returned.
    if (!FileExists(path) || !stream.Open(path, TFileStream::TMode::Read))
        return false;
    TFiltersFileHeader header;
    header.Read(stream);
    // A header whose signature differs from a fresh TFiltersFileHeader's is not taken as a filters
    // file.
    if (!stream.Good() || header.Signature != TFiltersFileHeader().Signature)
        return false;
    version = header.FiltersVersion;
    return true;
}
