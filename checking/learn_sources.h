#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TLearnSession;

// The messages of what a user points the learned filter at: message files, folders of
// them (searched recursively; Thunderbird's .msf index files are passed over) and mbox
// files (a file whose first line starts with "From ").

// The message files and mbox files under the paths, in name order; false with the
// reason when a path does not exist.
bool CollectLearnFiles(const std::vector<std::string>& paths, std::vector<std::string>& files, std::string& error);

// Hands each message of one file to visit (the whole file, or each message of an mbox
// with its ">From " lines restored); visit returns false to stop. False when the file
// cannot be read.
bool ForEachMessageInFile(const std::string& file, const std::function<bool(std::string_view raw)>& visit);

// Learns every message of the files as spam or good mail, reading each as a check
// reads a whole message (attachments listed, not saved). progress is told after each
// file (files done, of all) and returns false to stop early. Files that cannot be read
// are named in unreadable.
void LearnFiles(TLearnSession& session, const std::vector<std::string>& files, bool spam,
                const std::function<bool(std::size_t done, std::size_t total)>& progress,
                std::vector<std::string>& unreadable);
