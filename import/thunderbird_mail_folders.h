#pragma once
#include <string>
#include <vector>

// The mbox files of Thunderbird's profiles that the learned filter can learn from first:
// every "Junk" folder as spam, and as good mail "Inbox" and the user's other folders
// (not Trash, Sent, Drafts, Templates or the outbox), of the local folders and every
// account (Mail/ and ImapMail/, subfolders in .sbd folders included).
struct TThunderbirdMailFolders {
    std::vector<std::string> Spam;
    std::vector<std::string> Good;
};

// source: the folder that holds profiles.ini; empty for ~/.thunderbird.
TThunderbirdMailFolders FindThunderbirdMailFolders(const std::string& source);
