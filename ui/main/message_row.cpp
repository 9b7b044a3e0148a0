/*
 * Maps a row's flag bits to the picture a flag column shows, and picks the part of a From text
 * that the sender column shows. To do that it splits the From text at its last '<' into a trimmed
 * name and a trimmed address.
 */
#include "ui/main/message_row.h"

#include "storage/message_record.h"

int FlagPictureIndex(int column, std::uint16_t flags)
{
    switch (column) {
    case kFriendColumn:
        return (flags & kFromFriendFlag) ? 0 : -1;
    case kErrorSentColumn:
        return (flags & kErrorMessageSentFlag) ? 1 : -1;
    case kComplainedColumn:
        return (flags & kComplaintSentFlag) ? 2 : -1;
    case kMarkColumn:
        // The mark column shows only one picture, and the suspicious flag wins over spam when both
        // are set.
        return (flags & kSuspiciousFlag) ? 3 : (flags & kSpamFlag) ? 4 : -1;
    default:
        return -1;
    }
}

namespace {

std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    // When a first non-blank character exists, a last one does too, so the length is at least 1.
    // For example, "  ab " gives first 2 and last 3, so the substring is "ab".
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// "Name" <address>, Name <address> or a bare address; quotes around the name go.
void SplitMailbox(const std::string& from, std::string& name, std::string& address)
{
    // rfind takes the last '<', so a '<' inside the name part does not split the text. With no '>'
    // after it, the whole trimmed text counts as the address.
    const std::size_t open = from.rfind('<');
    const std::size_t close = open == std::string::npos ? std::string::npos : from.find('>', open);
    if (close == std::string::npos) {
        name.clear();
        address = Trimmed(from);
        return;
    }
    address = Trimmed(from.substr(open + 1, close - open - 1));
    name = Trimmed(from.substr(0, open));
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = Trimmed(name.substr(1, name.size() - 2));
}

} // namespace

std::string SenderText(const std::string& from, int mode)
{
    if (mode == 2)
        return from;
    std::string name, address;
    SplitMailbox(from, name, address);
    const std::string& part = mode == 1 ? address : name;
    // Mode 0 on a bare address finds an empty name, so the whole From text comes back instead of a
    // blank cell.
    return part.empty() ? from : part;
}
