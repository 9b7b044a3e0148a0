// Header analysis: the input is one field value, analysed as every field type that
// carries addresses or domains, as Received fields and as a date.
#include "fuzz_home.h"

#include "filtering/header_analysis.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string value(FuzzBytes(data, size));
    for (int type = kMessageTextField; type <= kComplainToField; ++type) {
        if (CarriesAddresses(type) || CarriesDomains(type)) {
            ExtractAddresses(type, value, true, true);
            ExtractAddresses(type, value, true, false);
            ExtractAddresses(type, value, false, true);
        }
        if (IsReceivedFieldType(type))
            AnalyseReceived(type, value);
    }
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
