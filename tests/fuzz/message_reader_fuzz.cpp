// The message reader: the input is a message as RETR returns it (its attachments saved
// into the home), then cut as TOP returns it, the header and as many body lines as the
// first byte says. Every part of the record keeps to its own framing, and the record
// goes through an inbox file and reads back the same.
#include "fuzz_home.h"

#include "checking/message_reader.h"
#include "storage/html_format_mail.h"
#include "storage/inbox_file.h"
#include "storage/message_record.h"

namespace {

std::string_view AsTopReturnsIt(std::string_view message, int lines)
{
    std::size_t end = message.find("\r\n\r\n");
    if (end == std::string_view::npos)
        return message;
    end += 4;
    for (int i = 0; i < lines && end < message.size(); ++i) {
        std::size_t next = message.find("\r\n", end);
        end = next == std::string_view::npos ? message.size() : next + 2;
    }
    return message.substr(0, end);
}

void CheckFraming(const TMessageRecord& record)
{
    for (const TTextPartInfo& part : record.TextParts()) {
        FuzzCheck(part.HeaderLength == part.Header.size() + 1, "part header length");
        FuzzCheck(part.TextLength == static_cast<std::int64_t>(part.Text.size()) + 1, "part text length");
    }
    const std::string folder = FuzzHome() + "Data/Mail/Attachments/";
    for (const TAttachmentPartInfo& attachment : record.Attachments())
        FuzzCheck(attachment.FileName.empty() || attachment.FileName.rfind(folder, 0) == 0,
                  "attachment files stay in the attachments folder");
}

void ReadBack(TMessageRecord& record)
{
    TInboxFile inbox(1);
    inbox.Append(record);
    TMessageRecord again;
    inbox.ReadAt(again, record.Position);
    FuzzCheck(inbox.Stream.Good() && again.IsValid(), "the stored record reads back");
    FuzzCheck(again.HeaderText() == record.HeaderText() && again.TextParts().size() == record.TextParts().size(),
              "the stored record keeps its texts");
    for (std::size_t i = 0; i < again.TextParts().size(); ++i)
        FuzzCheck(again.TextParts()[i].Text == record.TextParts()[i].Text, "the stored parts keep their texts");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    ClearFuzzHome();
    static const THtmlFormatMail htmlFormat;
    std::string_view message = FuzzBytes(data + 1, size - 1);

    TMessageRecord whole;
    TMessageReader(FuzzHome() + "Data/Mail/Attachments/", htmlFormat)
        .Read(message, "uidl-1", static_cast<std::int32_t>(message.size()), whole);
    CheckFraming(whole);
    ReadBack(whole);

    TMessageRecord top;
    TMessageReader("", htmlFormat).Read(AsTopReturnsIt(message, data[0]), "uidl-2",
                                        static_cast<std::int32_t>(message.size()), top);
    CheckFraming(top);
    return 0;
}
