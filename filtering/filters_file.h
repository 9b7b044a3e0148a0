#pragma once
#include "app/date_time.h"
#include "filtering/filter_codes.h"
#include "filtering/filter_evaluation.h"
#include "filtering/filter_record.h"
#include "filtering/filters_file_header.h"
#include "storage/data_file.h"

#include <cstdint>
#include <string>
#include <vector>

// Data/Filters.dat: every rule, friend entry and suspicious test. The order of the
// records is the order of evaluation; the ordered rewrite puts them in the order that
// makes the actions' precedence: kill rules with KillAnyway, accept rules and friends,
// the other kill rules, spam rules, suspicious rules.
//
// Each user makes an instance for one operation. The first opener validates (and
// rebuilds) the file; a fresh file receives the user rules of Filters.usr once, and a
// rebuilt one receives those it lacks before Filters.usr is written again.
class TFiltersFile : public TSequentialDataFile {
public:
    // A reader neither merges the safety copy nor rebuilds (see TOpenFor).
    explicit TFiltersFile(TOpenFor openFor = TOpenFor::Writing);
    ~TFiltersFile() override = default;

    // What the scans (First, ReadNext, ...) pass; a new instance passes every kind,
    // user and system records. Suspicious tests pass whatever user and system say.
    void IterateByKinds(const TCodeSet& kinds, bool includeUser, bool includeSystem);
    void IterateByActions(const TCodeSet& actions, bool includeUser, bool includeSystem,
                          bool includeWithoutKillAnyway, bool includeWithKillAnyway);

    // The position of the first record the current iteration passes that is similar to
    // the rule; -1 when none.
    std::int64_t FindSimilar(const TGeneralFilterRecord& filter);

    // Single fields of the record at a position, in place.
    std::uint8_t ReadAttributesAt(std::int64_t position);
    std::int32_t ReadHitCountAt(std::int64_t position);
    void WriteHitCountAt(std::int64_t position, std::int32_t hitCount);
    // Gives every record with the action (4 or 5) the recipients.
    void SetRecipientsForAction(std::uint8_t action, std::uint16_t recipients);

    // Rewrites the file in evaluation order without deleted records and without
    // records of other actions (ignored suspicious tests); with the safety copy the
    // user records also go to Filters.usr.
    void OrderedRewrite(bool writeSafetyCopy);
    // The user records of the kinds to a side file (Filters.bak, Friends.bak).
    void Export(const std::string& path, const TCodeSet& kinds);
    // The records of the kinds in a side file that have no similar record here; with
    // add they are appended (hit counts 0), with add and rewrite the file is then
    // rewritten in order (without the safety copy). Returns their number.
    int Import(const std::string& path, const TCodeSet& kinds, bool add, bool rewrite);

    // Runs the rules in file order up to the first that matches (skipping types 0–8
    // whose switch is off); a friend entry gives kFriendResult. Unless the outcome is a
    // kill, the rule module may overrule it. accountAddress is lower-cased.
    TFilterOutcome EvaluateMessage(const TMessageRecord& message, const std::string& accountAddress,
                                   const TFilterTypeSwitches& typeActive, std::int32_t defaultLookIn,
                                   const TFiltersDllProxy& module);
    // Every record the evaluation may test, in file order, read in one scan.
    std::vector<TFilterRecord> EvaluationRecords();
    // Counts the writes of this process to any filters file (records, rewrites), so
    // that what was read from one can tell that it may be out of date.
    static std::uint64_t WriteGeneration();

    // The header fields, in place.
    std::uint32_t FiltersVersion();
    void SetFiltersVersion(std::uint32_t version);
    TDateTime FiltersDate();
    std::uint32_t UpdateNumber();
    void SetUpdateNumber(std::uint32_t number);
    bool UserRulesMerged();
    void SetUserRulesMerged(bool merged);

    // The framework's rebuild, followed by the ordered rewrite with the safety copy.
    // When the first opener rebuilds the file (unclean, damaged, older or foreign),
    // the user rules of Filters.usr that have no similar record are merged in between,
    // whatever the merged byte says, so that the rewrite cannot lose them.
    void Rebuild(THeaderCheckResult& result) override;

    TFilterRecord& FilterRecord() { return static_cast<TFilterRecord&>(*Record); }

protected:
    bool AcceptScanRecord(const TManyRecordsDataFileRecord& record) const override;
    void DiscardReadAhead() override;

private:
    struct TIteration {
        bool ByActions = false;
        TCodeSet Kinds = kAllKinds;
        TCodeSet Actions;
        bool IncludeUser = true;
        bool IncludeSystem = true;
        bool IncludeWithoutKillAnyway = true;
        bool IncludeWithKillAnyway = true;
    };

    TFiltersFileHeader& FiltersHeader() { return static_cast<TFiltersFileHeader&>(*Header); }
    void MergeUserRules();
    // Imports the records of Filters.usr that have no similar record here (all
    // kinds, hit counts 0) and sets the merged byte; false when there is no copy.
    bool MergeSafetyCopy(bool rewrite);
    std::uint32_t ReadHeaderU32(std::int64_t offset);
    void WriteHeaderU32(std::int64_t offset, std::uint32_t value);

    TIteration Iteration;
    // Set while the constructor runs the open protocol.
    bool Opening = false;
};

// The date of a filters version (its ten-digit decimal form begins YYYYMMDD);
// kEmptyDate for 0 or a number that names no date.
TDateTime FiltersDateOfVersion(std::uint32_t version);
// The filters version in a filters file's header, read without opening the file for
// use; false when there is no readable filters file.
bool PeekFiltersVersion(const std::string& path, std::uint32_t& version);
