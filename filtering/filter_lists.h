#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Names of the rule codes and the choice lists the rule dialogs and the command line
// offer. Names are code-page texts of the string table.

struct TCodeName {
    int Code;
    std::string Name;
};

// "发件人", "主题", ...; empty for a code that is no filter type.
std::string FilterTypeName(std::uint8_t type);
// "发件人邮件规则" ... for the types 0–8; empty otherwise.
std::string FilterRuleName(std::uint8_t type);
// Codes 18–21 are named by the type: size, date or priority words.
std::string ConditionName(std::uint8_t type, std::uint8_t condition);
std::string ActionName(std::uint8_t action);
std::string PriorityName(int priority);

bool ConditionNeedsOperand(std::uint8_t condition);
// The conditions whose operand is text: the case and wildcard boxes apply to them.
bool IsTextCondition(std::uint8_t condition);
bool IsConditionOffered(std::uint8_t type, std::uint8_t condition);
bool IsActionOffered(std::uint8_t type, std::uint8_t action);

// The lists in the order the dialogs show them.
std::vector<TCodeName> ConditionList(std::uint8_t type);
std::vector<TCodeName> ActionList(std::uint8_t type);
std::vector<TCodeName> PriorityList();   // "最低" (4) first
std::vector<TCodeName> LookInList();     // the nine look-in fields with their bits ("To" is not offered)
std::vector<TCodeName> RuleTypeList();   // the types 0–8 with their rule names
std::vector<TCodeName> ComplainToMenu(); // the five recipient items with their bits

// The ten header fields of the look-in set, in bit order; bit = 1 << index.
const std::vector<std::string>& LookInFieldNames();
// The OR of the look-in bits the sender dialogs offer.
constexpr std::int32_t kOfferedLookInBits = 1023 & ~256;
