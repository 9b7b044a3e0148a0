// A rule module for testing the binding: it decides 0 for every message and writes
// what it was handed into the reason, "field=value" pairs separated by ';'.
#include "filters_module/filters_module.h"

#include <cstdio>
#include <cstring>

extern "C" {

FILTERS_EXPORT std::int32_t FILTERS_CALL GetFiltersDllVersion(std::uint16_t* year, std::uint8_t* month,
                                                              std::uint8_t* day, std::uint8_t* serial)
{
    *year = 1999;
    *month = 12;
    *day = 31;
    *serial = 7;
    return 1;
}

FILTERS_EXPORT std::int32_t FILTERS_CALL FilterMessage(std::int32_t currentResult, const TFilterMessageInfo* info,
                                                       char* reason, std::uint16_t* actionExtInfo)
{
    const TFilterTextPartInfo* part = info->TextParts;
    const TFilterAttachmentInfo* attachment = info->Attachments;
    char line[1024];
    std::snprintf(line, sizeof line, "c=%d;p=%u;s=%u;h=%u;t=%u;a=%u;S=%s;L=%s;H=%.8s;T=%.6s;l=%.6s;C=%.6s;F=%s",
                  static_cast<int>(currentResult), unsigned(info->Priority), unsigned(info->Size),
                  unsigned(info->HeaderTextLength), unsigned(info->TextPartCount), unsigned(info->AttachmentCount),
                  info->Subject, info->LowerSubject, info->LowerHeaderText, part ? part->Text : "-",
                  part ? part->LowerText : "-", part && part->CompressedText ? part->LowerCompressedText : "-",
                  attachment ? attachment->FileName : "-");
    std::size_t length = std::strlen(line) < kFilterReasonSize ? std::strlen(line) : kFilterReasonSize - 1;
    std::memcpy(reason, line, length);
    reason[length] = '\0';
    *actionExtInfo = 24;
    return 0x7700; // only the low byte counts
}

} // extern "C"
