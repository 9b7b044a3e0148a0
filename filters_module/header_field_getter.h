#pragma once
#include <string>
#include <string_view>
#include <vector>

// Header fields of one message for the module's rules, from header lines separated by
// CR LF. Values follow the program's header rule: every occurrence of a name (compared
// without regard to case) joined by CR LF, continuation lines appended after one blank,
// trimmed. A failed lookup gives the empty value, so a malformed header makes a rule
// fail rather than the call.
class THeaderFieldGetter {
public:
    // headerText must outlive the getter.
    explicit THeaderFieldGetter(std::string_view headerText);

    // Reads "Content-Type", "Subject" and "X-Mailer" once for the accessors below.
    void ReadCommonFields();
    const std::string& ContentType() const { return ContentTypeValue; }
    const std::string& Subject() const { return SubjectValue; }
    const std::string& XMailer() const { return XMailerValue; }

    std::string Value(std::string_view name) const;

private:
    struct TField {
        std::string_view Name;
        std::string Value;
    };
    std::vector<TField> Fields;
    std::string ContentTypeValue;
    std::string SubjectValue;
    std::string XMailerValue;
};

// The text without the characters up to the blank at both ends.
std::string_view TrimText(std::string_view text);
