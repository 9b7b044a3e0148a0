#pragma once
#include "app/date_time.h"
#include "storage/inbox_file.h"

#include <cstdint>
#include <span>

// The moves a check makes in an inbox file, with the folder counts of its header kept
// in step. The main window and quorvix-cli both store through these, so a message is
// counted alike whichever program stored it. Each returns what the record was before,
// for a caller that keeps counts of its own.

// Appends the message (which sets its Position) and counts it in its folder.
void AppendMessage(TInboxFile& inbox, TMessageRecord& message);
// The same for messages stored together, with one update of the counts.
void AppendMessages(TInboxFile& inbox, std::span<TMessageRecord> messages);
// Moves the record to the killed folder; its stored time becomes killedAt, so the
// killed folder's recent view counts from the kill. A record already killed is left.
TMessageSummary KillStoredMessage(TInboxFile& inbox, std::int64_t position, TDateTime killedAt);
// Removes the record from the file.
TMessageSummary RemoveStoredMessage(TInboxFile& inbox, std::int64_t position);
// Stored flags := stored flags OR flags.
void AddMessageFlags(TInboxFile& inbox, std::int64_t position, std::uint16_t flags);
