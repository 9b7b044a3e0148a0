// The rule module's FilterMessage, reached through the program's binding: the input is
// a message, read into a record and handed over as the module's message record.
#include "fuzz_home.h"

#include "checking/message_reader.h"
#include "filtering/filter_message_context.h"
#include "filtering/filters_dll_proxy.h"
#include "storage/html_format_mail.h"
#include "storage/message_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzHome();
    static const THtmlFormatMail htmlFormat;
    static const TFiltersDllProxy module(QUORVIX_FILTERS_MODULE);
    FuzzCheck(module.IsLoaded(), "the rule module loads");

    TMessageRecord record;
    TMessageReader("", htmlFormat).Read(FuzzBytes(data, size), "uidl", static_cast<std::int32_t>(size), record);
    TFilterMessageContext context(record, 0);
    std::string reason;
    std::uint16_t actionExtInfo = 0;
    for (std::uint8_t current : {std::uint8_t(255), std::uint8_t(254), std::uint8_t(0), std::uint8_t(3)})
        module.Consult(current, context, reason, actionExtInfo);
    return 0;
}
