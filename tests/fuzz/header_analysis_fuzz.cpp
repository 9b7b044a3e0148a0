// Header analysis: the input is one field value, analysed as fields that carry addresses
// or domains, as Received fields and as a date.
#include "fuzz_home.h"

#include "filtering/header_analysis.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string value(FuzzBytes(data, size));
    // One field of each way of finding addresses: a mailbox, address lists, token scans.
    for (int type : {kFromField, kToField, kCcField, kErrorsToField, kMessageIdField, kReturnPathField,
                     kComplainToField, kMessageTextField}) {
        ExtractAddresses(type, value, true, true);
        ExtractAddresses(type, value, false, true);
    }
    for (int type : {kReceivedField, kReceivedOnlyFirstField, kReceivedExceptFirstField})
        AnalyseReceived(type, value);
    MailboxAddress(value);
    HeaderDate(value);
    IsLegalDate(value);
    ReceivedDate(value);
    std::string stripped;
    StripReceivedDates(value, stripped);
    ExtractReceived(value);
    AttachmentFileName(value);
    return 0;
}
