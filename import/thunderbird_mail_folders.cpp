/*
 * Walks the Mail and ImapMail folders of each Thunderbird profile, recursing into every subfolder,
 * and sorts the mbox files into Spam (files named Junk) and Good.
 */
#include "import/thunderbird_mail_folders.h"

#include "import/import_accounts_from_thunderbird.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

// Folders that hold no mail the user received and kept.
const std::set<std::string> kPassedOver = {"Trash", "Sent", "Drafts", "Templates", "Unsent Messages", "Outbox",
                                           "Archives"};

void Collect(const fs::path& folder, TThunderbirdMailFolders& found)
{
    std::error_code ec;
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        entries.push_back(entry.path());
    // Sorted so that results come in path order, whatever order the directory lists them in.
    std::sort(entries.begin(), entries.end());
    for (const fs::path& path : entries) {
        const std::string name = path.filename().string();
        // Every directory is descended, not only .sbd ones; one that cannot be listed leaves ec
        // set and yields no entries.
        if (fs::is_directory(path, ec)) {
            // "Name.sbd" holds the subfolders of the mbox "Name"; an account's folder holds its mail.
            Collect(path, found);
            continue;
        }
        // Mbox files have no extension, so index files such as Inbox.msf are left out, as are
        // hidden files and the folders passed over.
        if (!path.extension().empty() || name.empty() || name[0] == '.' || !fs::is_regular_file(path, ec)
            || kPassedOver.count(name))
            continue;
        (name == "Junk" ? found.Spam : found.Good).push_back(path.string());
    }
}

} // namespace

TThunderbirdMailFolders FindThunderbirdMailFolders(const std::string& source)
{
    TThunderbirdMailFolders found;
    for (const std::string& profile : ThunderbirdProfileFolders(source))
        for (const char* mail : {"Mail", "ImapMail"})
            Collect(fs::path(profile) / mail, found);
    return found;
}
