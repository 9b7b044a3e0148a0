/*
 * Turns the files and folders a user points at into raw messages and teaches them to the learned
 * filter. CollectLearnFiles expands folders into sorted file lists. ForEachMessageInFile splits
 * each file into messages: the whole file, or each message of an mbox. LearnFiles parses each
 * message with a message reader, hands it to the learn session and reports progress after each
 * file.
 */
#include "checking/learn_sources.h"

#include "checking/message_reader.h"
#include "filtering/learned_filter.h"
#include "storage/html_format_mail.h"
#include "storage/message_record.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>

namespace fs = std::filesystem;

namespace {

// A message is learned from its beginning: what lies past this teaches nothing the
// features keep, and a huge one must not fill the memory.
constexpr std::size_t kMaxLearnedMessage = 4 * 1024 * 1024;

bool IsIndexFile(const fs::path& path)
{
    return path.extension() == ".msf";
}

bool StartsWithFromLine(std::string_view line)
{
    // Needs at least five characters; shorter text never matches.
    return line.substr(0, 5) == "From ";
}

// ">From ", ">>From " … lose one ">" (mboxrd quoting).
bool IsQuotedFromLine(std::string_view line)
{
    std::size_t i = 0;
    while (i < line.size() && line[i] == '>')
        ++i;
    return i > 0 && line.substr(i, 5) == "From ";
}

} // namespace

bool CollectLearnFiles(const std::vector<std::string>& paths, std::vector<std::string>& files, std::string& error)
{
    for (const std::string& path : paths) {
        std::error_code ec;
        const fs::file_status status = fs::status(path, ec);
        // A path that cannot be examined stops the whole collection; files gathered before it stay
        // in files.
        if (ec || !fs::exists(status)) {
            error = "cannot read " + path;
            return false;
        }
        if (!fs::is_directory(status)) {
            files.push_back(path);
            continue;
        }
        std::vector<std::string> found;
        // An error from the iterator ends that folder's walk, keeping what was found so far.
        for (auto it = fs::recursive_directory_iterator(path, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file(ec) && !IsIndexFile(it->path()))
                found.push_back(it->path().string());
        // Each folder's files are sorted on their own and follow the files of earlier paths;
        // separate folders are not merged.
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    return true;
}

bool ForEachMessageInFile(const std::string& file, const std::function<bool(std::string_view raw)>& visit)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    char start[5] = {};
    in.read(start, sizeof start);
    const std::streamsize got = in.gcount();
    // clear resets the end-of-file flag that a file shorter than five bytes leaves, so the seek
    // that follows works.
    in.clear();
    in.seekg(0);
    if (!StartsWithFromLine(std::string_view(start, static_cast<std::size_t>(got)))) {
        // One message: the whole file, or as much of it as is learned.
        in.seekg(0, std::ios::end);
        const auto size = static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0));
        in.seekg(0);
        // Only the first kMaxLearnedMessage bytes are read: a 10 MB file gives its first 4 MB.
        std::string raw(std::min(size, kMaxLearnedMessage), '\0');
        in.read(raw.data(), static_cast<std::streamsize>(raw.size()));
        raw.resize(static_cast<std::size_t>(in.gcount()));
        if (in.bad())
            return false;
        if (!raw.empty())
            visit(raw);
        return true;
    }
    std::string line;
    std::string message;
    bool previousBlank = true;
    while (std::getline(in, line)) {
        std::string_view text(line);
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        // A From line splits messages only at the start of the file or after a blank line;
        // anywhere else it is body text.
        if (previousBlank && StartsWithFromLine(text)) {
            // visit returning false ends this file early, but the file still counts as read.
            if (!message.empty() && !visit(message))
                return true;
            message.clear();
            previousBlank = false;
            continue;
        }
        previousBlank = text.empty();
        // Past the limit, lines are still read so that the next From line is found, but they are
        // not kept.
        if (message.size() >= kMaxLearnedMessage)
            continue;
        if (IsQuotedFromLine(text))
            message.append(line, 1);
        else
            message += line;
        message += '\n';
    }
    if (!message.empty())
        visit(message);
    return !in.bad();
}

void LearnFiles(TLearnSession& session, const std::vector<std::string>& files, bool spam,
                const std::function<bool(std::size_t done, std::size_t total)>& progress,
                std::vector<std::string>& unreadable)
{
    const THtmlFormatMail htmlFormat;
    TMessageReader reader("", htmlFormat);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const bool read = ForEachMessageInFile(files[i], [&](std::string_view raw) {
            TMessageRecord message;
            reader.Read(raw, std::string(),
                        static_cast<std::int32_t>(std::min<std::size_t>(raw.size(), std::numeric_limits<std::int32_t>::max())),
                        message);
            session.Learn(message, spam);
            return true;
        });
        if (!read)
            unreadable.push_back(files[i]);
        if (progress && !progress(i + 1, files.size()))
            return;
    }
}
