#pragma once
#include "app/date_time.h"

#include <cstdint>
#include <string>

// One row of the message list: where its record is and what the list shows of it.
// The texts (code-page bytes) are read from the record when the row is first shown or
// sorted by them, as reading every header of a large inbox costs more than the scan.
struct TMessageRow {
    std::int32_t AccountId = 0;
    std::int64_t Position = 0;
    bool Read = false;
    std::uint16_t Flags = 0;
    std::int32_t Size = 0;
    TDateTime DateSent = 0;
    bool TextsRead = false;
    std::string From;
    std::string Subject;
    std::string Reason;
};

// The message list's columns; the index is also the sort key of the View menu and
// the settings.
enum TMessageColumn {
    kFriendColumn,
    kErrorSentColumn,
    kComplainedColumn,
    kMarkColumn,
    kSenderColumn,
    kSubjectColumn,
    kSizeColumn,
    kDateColumn,
    kReasonColumn,
    kMessageColumnCount
};

// The picture a flag column shows (the flag pictures' index), -1 for none.
int FlagPictureIndex(int column, std::uint16_t flags);

// How the sender column shows a From text: 0 the display name, 1 the address, 2 all of
// it; the whole text when the part asked for is empty.
std::string SenderText(const std::string& from, int mode);
