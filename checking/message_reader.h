#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

class TMessageRecord;

// The lines of a raw header (up to the empty line) that the MIME parser builds the parts
// from, with their line ends: every line but the fields it only keeps for the message
// (Received, Subject …), their continuation lines and the lines that are no field after
// them; the whole header when that leaves nothing. A long one of those cost the parser more than the rest of the message.
std::string MimeHeaderLines(std::string_view header);
class THtmlFormatMail;

// Turns the bytes of one message as the server sent them (whole, or the header and the
// first lines as TOP returns them) into a message record: header text with its encoded
// words decoded, priority, sent date, text parts in the code page and attachments saved
// as files. Truncated and malformed messages keep every part that could be read; a
// message that does not parse at all keeps its raw header text and body.
class TMessageReader {
public:
    // attachmentsFolder (with a trailing '/') receives the attachment files, named after
    // the sent date; when it is empty attachments are listed without a file. htmlFormat
    // is the batch's HTML test, which decides the part shown first.
    TMessageReader(std::string attachmentsFolder, const THtmlFormatMail& htmlFormat);

    // Fills record from raw; uidl and size (the LIST size) are the server's. False when
    // an attachment file could not be written (the record is complete otherwise).
    bool Read(std::string_view raw, const std::string& uidl, std::int32_t size, TMessageRecord& record);

private:
    std::string AttachmentsFolder;
    const THtmlFormatMail& HtmlFormat;
    // By file name: the counter last taken. A reader that saves many attachments in one
    // minute tries each taken name once, not once per attachment.
    std::unordered_map<std::string, long long> TakenCounters;
};
