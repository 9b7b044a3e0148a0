#pragma once
#include <cstdint>
#include <functional>
#include <string>

class TFilterRecord;
class TFiltersFile;

// What the rule and friend dialogs decide without a widget: which controls a choice
// enables, the order of a range, and the check before a rule is written.

struct TRuleControls {
    bool Operand = false;       // the operand box of a one-operand condition
    bool Range = false;         // the from/to pair of "位于之间"
    bool CaseAndWildcard = false;
    bool AddressPartOnly = false;
    bool ComplainTo = false;
    bool ErrorCaption = false;  // the recipients button reads "报错到" instead of "投诉到"
    bool KillAnyway = false;
};

// condition2 is the sender dialog's domain condition (kUnset elsewhere); headerName
// the header dialog's field name (empty elsewhere).
TRuleControls RuleControls(std::uint8_t type, std::uint8_t condition, std::uint8_t condition2,
                           std::uint8_t action, const std::string& headerName = {});

// The priority range keeps the number order: the smaller number is From.
void NormalisePriorityRange(std::uint8_t& from, std::uint8_t& to);
template <typename T>
void NormaliseRange(T& from, T& to)
{
    if (to < from)
        std::swap(from, to);
}

// Before a rule is written: a similar rule turns adding into editing it (asking 1196),
// editing into a clash is refused (1198), and KillAnyway on a rule that did not have it
// is confirmed (1370) when askKillAnyway. Ask shows a question and gives true for Yes;
// Warn shows a warning.
struct TSaveCheckResult {
    bool Passed = false;
    bool Editing = false;
    std::int64_t Position = -1;
    bool FocusKillAnyway = false;
};

struct TSaveCheckPrompts {
    std::function<bool(int text)> Ask;
    std::function<void(int text)> Warn;
};

TSaveCheckResult SaveCheck(TFiltersFile& file, const TFilterRecord& record, bool editing, std::int64_t position,
                           bool askKillAnyway, const TSaveCheckPrompts& prompts);

// Writes the record at the position when editing, else appends it; the position written.
std::int64_t WriteRule(TFiltersFile& file, TFilterRecord& record, bool editing, std::int64_t position);
