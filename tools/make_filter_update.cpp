// make-filter-update: builds a filter-update file for the update server.
//   make-filter-update --number N --filters-version YYYYMMDDnn RULES-FILE OUTPUT
// RULES-FILE (UTF-8) holds one rule a line, written as the options of
// `quorvix-cli filters add`; "--delete" before them asks for the deletion of the similar
// rule instead. Values with blanks are quoted ("..." or '...'); empty lines and lines
// that start with # are skipped. Each rule goes through the command's own code, so the
// file takes exactly what the command takes; the rules become system rules.
#include "app/app_info.h"
#include "app/file_stream.h"
#include "app/folders.h"
#include "app/global_names.h"
#include "app/open_with_retry.h"
#include "app/settings.h"
#include "app/utilities.h"
#include "cli/cli_command.h"
#include "filtering/filters_file.h"
#include "platform/home_folder.h"
#include "updates/filter_update_record.h"
#include "updates/filters_updates_file_header.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char kUsage[] = "usage: make-filter-update --number N --filters-version YYYYMMDDnn RULES-FILE OUTPUT";

int Usage(const std::string& text)
{
    std::cerr << "make-filter-update: " << text << std::endl;
    return kExitUsage;
}

bool ParseU32(const std::string& text, std::uint32_t& value)
{
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])) || *end != '\0' || errno != 0
        || v > 0xFFFFFFFFull)
        return false;
    value = static_cast<std::uint32_t>(v);
    return true;
}

// Splits a line at blanks; quotes group words and are dropped.
bool SplitWords(const std::string& line, std::vector<std::string>& words)
{
    words.clear();
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (char c : line) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                word += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            inWord = true;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return quote == 0;
}

// A home of its own, where `filters add` builds each rule in an empty filters file.
class TWorkHome {
public:
    TWorkHome()
    {
        std::string pattern = (fs::temp_directory_path() / "make-filter-update-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            Folder = pattern + "/";
    }
    ~TWorkHome()
    {
        std::error_code ec;
        if (!Folder.empty())
            fs::remove_all(Folder, ec);
    }
    std::string Folder;
};

// The rule of one line, as `filters add` builds it; false after the command's message.
bool BuildRule(const std::vector<std::string>& options, TGeneralFilterRecord& rule)
{
    std::error_code ec;
    fs::remove(FiltersFilePath(), ec);
    fs::remove(DataFilePath(kUserFiltersFileName), ec);
    std::vector<std::string> words = {"add"};
    words.insert(words.end(), options.begin(), options.end());
    TCliArgs args(words);
    // The command prints the new rule's position, which means nothing here.
    std::ostringstream position;
    std::streambuf* out = std::cout.rdbuf(position.rdbuf());
    int result = CliCommands().at("filters")(args);
    std::cout.rdbuf(out);
    if (result != kExitOk)
        return false;
    TFiltersFile filters;
    TFilterRecord& r = filters.FilterRecord();
    filters.First();
    bool found = !filters.AtEnd();
    if (found) {
        filters.ReadNext(r);
        found = filters.Stream.Good() && r.IsValid();
    }
    filters.EndScan();
    rule = r.Filter;
    return found;
}

bool WriteUpdateFile(const std::string& path, TFiltersUpdatesFileHeader& header,
                     std::vector<TFilterUpdateRecord>& records)
{
    TFileStream out;
    if (!out.Open(path, TFileStream::TMode::CreateTruncate))
        return false;
    header.ClosedCleanly = true;
    for (const TFilterUpdateRecord& r : records)
        ++(r.HasDeleteMark() ? header.RecordsWithDeleteMark : header.RecordsWithoutDeleteMark);
    header.Write(out);
    for (TFilterUpdateRecord& r : records)
        r.Write(out);
    out.Flush();
    bool ok = out.Good();
    out.Close();
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    TCliArgs args(std::vector<std::string>(argv + 1, argv + argc));
    if (!args.Parse({"--number", "--filters-version"}, {}))
        return Usage(args.Error());
    if (args.Positional().size() != 2 || !args.Has("--number") || !args.Has("--filters-version"))
        return Usage(kUsage);
    TFiltersUpdatesFileHeader header;
    if (!ParseU32(args.Value("--number"), header.UpdateNumber) || header.UpdateNumber == 0)
        return Usage("--number is a positive update number");
    if (!ParseU32(args.Value("--filters-version"), header.FiltersVersion)
        || FiltersDateOfVersion(header.FiltersVersion) == kEmptyDate)
        return Usage("--filters-version is YYYYMMDDnn with a real date");
    std::ifstream rules(args.Positional()[0]);
    if (!rules)
        return Usage("cannot read " + args.Positional()[0]);

    TWorkHome home;
    if (home.Folder.empty())
        return Usage("cannot make a temporary folder");
    MarkMainThread();
    SetUpAppInfo(CurrentExecutablePath(), home.Folder);
    LoadPasswordSettings();
    CreateFolders();

    std::vector<TFilterUpdateRecord> records;
    std::string line;
    for (int number = 1; std::getline(rules, line); ++number) {
        std::vector<std::string> words;
        if (!SplitWords(line, words))
            return Usage("line " + std::to_string(number) + ": a quote is not closed");
        if (words.empty() || words[0][0] == '#')
            continue;
        bool deletion = words[0] == "--delete";
        if (deletion)
            words.erase(words.begin());
        TFilterUpdateRecord record;
        if (!BuildRule(words, record.Filter))
            return Usage("line " + std::to_string(number) + " is refused");
        record.Filter.Attributes |= kSystemFilterAttribute;
        if (deletion)
            record.Filter.Attributes |= kDeleteMarkAttribute;
        records.push_back(record);
    }
    if (records.empty())
        return Usage("the rules file holds no rule");
    if (!WriteUpdateFile(args.Positional()[1], header, records)) {
        std::cerr << "make-filter-update: cannot write " << args.Positional()[1] << std::endl;
        return kExitFailed;
    }
    return kExitOk;
}
