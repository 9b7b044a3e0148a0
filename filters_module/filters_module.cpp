// The exports of the rule module. This version detects two mass-mailing worms by the
// shape of their messages and asks for them to be killed.
#include "filters_module/filters_module.h"

#include "filters_module/header_field_getter.h"
#include "filters_module/module_strings.h"

#include <cstring>
#include <string_view>

namespace {

constexpr std::uint16_t kVersionYear = 2004;
constexpr std::uint8_t kVersionMonth = 3;
constexpr std::uint8_t kVersionDay = 26;
constexpr std::uint8_t kVersionSerial = 1;

constexpr std::int32_t kNoDecision = -1;
constexpr std::int32_t kKill = 3;

// A null pointer becomes an empty view, so the checks below can compare texts without testing for
// null first.
std::string_view TextOf(const char* text)
{
    return text ? std::string_view(text) : std::string_view();
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    // substr at position 0 clamps to the text's length, so a text shorter than the prefix compares
    // unequal instead of throwing.
    return text.substr(0, prefix.size()) == prefix;
}

// A decimal integer, optionally signed, filling the whole text.
bool ToInteger(std::string_view text, long& value)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // A lone sign or an empty text is refused, so "-" never parses as 0.
    if (i == text.size())
        return false;
    long number = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        number = number * 10 + (text[i] - '0');
    }
    // "-12" gives 12 in the loop, then -12 here.
    value = negative ? -number : number;
    return true;
}

const TFilterTextPartInfo* FirstTextPart(const TFilterMessageInfo& info)
{
    // Returns null when the count is zero, even if the pointer is set.
    return info.TextPartCount > 0 ? info.TextParts : nullptr;
}

// Sobig.F: an Outlook Express boundary of fixed length and one of two stock texts.
bool IsSobigF(const THeaderFieldGetter& header, const TFilterMessageInfo& info)
{
    const std::string& contentType = header.ContentType();
    // The prefix below fills 41 of these 50 bytes, leaving 9 for the rest of the boundary and its
    // closing quote.
    if (contentType.size() != 50)
        return false;
    if (!StartsWith(contentType, "multipart/mixed; boundary=\"_NextPart_000_"))
        return false;
    if (header.XMailer() != "Microsoft Outlook Express 6.00.2600.0000")
        return false;
    const TFilterTextPartInfo* part = FirstTextPart(info);
    if (!part)
        return false;
    std::string_view text = TextOf(part->Text);
    return text == "See the attached file for details" || text == "Please see the attached file for details.";
}

// A boundary that ends in a quoted eight-character number.
bool EndsWithQuotedNumber(std::string_view contentType)
{
    std::size_t n = contentType.size();
    // The quotes must sit at n-10 and n-1, with eight characters between them: boundary="12345678"
    // parses to 12345678.
    if (n < 10 || contentType[n - 1] != '"' || contentType[n - 10] != '"')
        return false;
    long value = 0;
    // Signs are accepted by ToInteger, so "-0000001" parses but is refused here because it equals
    // -1.
    return ToInteger(contentType.substr(n - 9, 8), value) && value != -1;
}

// Win32.Netsky: a short one-line text and one program or archive attachment.
bool IsNetsky(const THeaderFieldGetter& header, const TFilterMessageInfo& info)
{
    // Sizes of 20001 to 40000 bytes.
    if (info.Size <= 20000 || info.Size > 40000)
        return false;
    if (!header.XMailer().empty())
        return false;
    // The pointers are tested as well as the counts, so the two indexings below stay in range.
    if (info.TextPartCount != 1 || info.AttachmentCount != 1 || !info.TextParts || !info.Attachments)
        return false;
    const TFilterTextPartInfo& part = info.TextParts[0];
    if (part.TextLength > 80)
        return false;
    const std::string& contentType = header.ContentType();
    // Either the Outlook-style prefix or a quoted eight-character number at the end is enough.
    if (!StartsWith(contentType, "multipart/mixed; boundary=\"----=_NextPart_000_") &&
        !EndsWithQuotedNumber(contentType))
        return false;
    THeaderFieldGetter attachmentHeader(TextOf(info.Attachments[0].Header));
    std::string attachmentType = attachmentHeader.Value("Content-Type");
    if (!StartsWith(attachmentType, "application/octet-stream") &&
        !StartsWith(attachmentType, "application/x-zip-compressed"))
        return false;
    // The extension inside the closing quote of the name parameter.
    if (attachmentType.size() < 5)
        return false;
    // For a type ending in name="a.exe" the last five bytes are .exe" and these four are .exe.
    std::string_view extension = std::string_view(attachmentType).substr(attachmentType.size() - 5, 4);
    bool listed = false;
    // The comparison is case-sensitive, so ".EXE" is not listed.
    for (std::string_view e : {".exe", ".scr", ".com", ".pif", ".bat", ".cmd", ".zip"})
        listed = listed || extension == e;
    if (!listed)
        return false;
    // A text that still holds CR LF after trimming spans more than one line and is refused.
    return TrimText(TextOf(part.Text)).find("\r\n") == std::string_view::npos;
}

std::int32_t Decide(int reasonNumber, char* reason, std::uint16_t* actionExtInfo)
{
    // The recipients field is cleared on every decision.
    if (actionExtInfo)
        *actionExtInfo = 0;
    if (reason) {
        // A 200-byte text is cut to 127 bytes, with the zero written at reason[127].
        std::size_t length = std::strlen(ModuleText(reasonNumber));
        if (length > kFilterReasonSize - 1)
            length = kFilterReasonSize - 1;
        std::memcpy(reason, ModuleText(reasonNumber), length);
        reason[length] = '\0';
    }
    return kKill;
}

} // namespace

extern "C" {

FILTERS_EXPORT std::int32_t FILTERS_CALL GetFiltersDllVersion(std::uint16_t* year, std::uint8_t* month,
                                                              std::uint8_t* day, std::uint8_t* serial)
{
    // No field is written unless all four pointers are set.
    if (!year || !month || !day || !serial)
        return 0;
    *year = kVersionYear;
    *month = kVersionMonth;
    *day = kVersionDay;
    *serial = kVersionSerial;
    return 1;
}

FILTERS_EXPORT std::int32_t FILTERS_CALL FilterMessage(std::int32_t /*currentResult*/, const TFilterMessageInfo* info,
                                                       char* reason, std::uint16_t* actionExtInfo)
{
    // A worm is killed whatever the program's own rules said, friends included.
    try {
        if (!info)
            return kNoDecision;
        THeaderFieldGetter header(TextOf(info->HeaderText));
        // Both checks read ContentType and XMailer after this call.
        header.ReadCommonFields();
        // Sobig.F is tested first, so a message that fits both shapes gets its reason.
        if (IsSobigF(header, *info))
            return Decide(kSobigFReason, reason, actionExtInfo);
        if (IsNetsky(header, *info))
            return Decide(kNetskyReason, reason, actionExtInfo);
        return kNoDecision;
    } catch (...) {
        return kNoDecision;
    }
}

} // extern "C"
