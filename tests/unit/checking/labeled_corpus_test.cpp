// Every message of the labelled corpus (../shared/corpus-labeled) read into a record and
// classified, as a check and as `classify` do it, against a digest per message kept in
// tests/data/labeled-corpus-golden.txt: a change that makes reading or classifying
// faster must leave every record, saved attachment and verdict as it was. The golden
// file was written by the code before such changes; QUORVIX_WRITE_GOLDEN=1 writes it
// again (only when a change of results is meant).
#include "checking/message_reader.h"
#include "filtering/compiled_filters.h"
#include "filtering/filter_codes.h"
#include "filtering/filter_evaluation.h"
#include "filtering/filters_dll_proxy.h"
#include "filtering/filters_file.h"
#include "storage/html_format_mail.h"
#include "storage/message_record.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const fs::path kCorpus = fs::path(QUORVIX_SOURCE_DIR) / ".." / "shared" / "corpus-labeled";
const std::string kGolden = std::string(QUORVIX_TEST_DATA) + "/labeled-corpus-golden.txt";

// FNV-1a over length-prefixed pieces, so that no two different records give one input.
class TDigest {
public:
    TDigest& operator<<(std::string_view bytes)
    {
        Add(std::to_string(bytes.size()) + ":");
        Add(bytes);
        return *this;
    }
    TDigest& operator<<(double value)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", value);
        return *this << std::string_view(text);
    }
    std::string Hex() const
    {
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(Hash));
        return text;
    }

private:
    void Add(std::string_view bytes)
    {
        for (unsigned char c : bytes)
            Hash = (Hash ^ c) * 0x100000001b3ULL;
    }
    std::uint64_t Hash = 0xcbf29ce484222325ULL;
};

std::vector<fs::path> CorpusFiles()
{
    std::vector<fs::path> files;
    for (const char* folder : {"ham", "spam"})
        for (const auto& entry : fs::directory_iterator(kCorpus / folder))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Phrases spam rules look for; the first ten occur in the corpus.
const char* const kPhrases[] = {"unsubscribe", "click here", "free",     "offer",    "remove",
                                "insurance",   "credit",     "verify",   "weight",   "sale",
                                "make money fast", "risk free", "online pharmacy", "you have won"};

// Subject and message-text rules of every contains-like condition, a few header, sender
// and attachment rules, and friends: what the benchmark classifies with, and more kinds.
void WriteRules()
{
    TFiltersFile file;
    const std::uint8_t actions[] = {kKillAction, kMarkSpamAction, kMarkSuspiciousAction, kAcceptAction};
    int n = 0;
    auto add = [&](std::uint8_t type, std::uint8_t condition, const std::string& operand, const std::string& operand2 = "") {
        TFilterRecord r;
        r.Filter.FilterType = type;
        r.Filter.ConditionType = condition;
        r.Filter.Condition = operand;
        r.Filter.ConditionType2 = kContains;
        r.Filter.Condition2 = operand2;
        r.Filter.ConditionExtInfo = 164;
        r.Filter.ActionType = actions[n++ % std::size(actions)];
        file.Append(r);
    };
    for (int i = 0; i < 300; ++i) {
        const std::string phrase = kPhrases[i % std::size(kPhrases)];
        const std::string operand = i < static_cast<int>(std::size(kPhrases)) ? phrase : phrase + " " + std::to_string(i);
        const std::uint8_t conditions[] = {kContains, kContainsWord, kStartsWith, kEndsWith, kEquals};
        add(i % 2 ? kSubjectFilter : kMessageTextFilter, conditions[i % std::size(conditions)], operand);
    }
    add(kAttachmentFilter, kExists, "");
    add(kHeaderFilter, kContains, "outlook", "X-Mailer");
    add(kHeaderFilter, kContains, "application/", "Content-Type");
    add(kSenderFilter, kContains, "info", "com");
    add(kMessageTextFilter, kNotContains, "the");
    for (int i = 0; i < 200; ++i) {
        TFilterRecord r;
        r.Filter.FilterType = kFriendAddress;
        r.Filter.ConditionType = kEquals;
        r.Filter.Condition = "friend" + std::to_string(i) + "@mail" + std::to_string(i % 97) + ".example.org";
        r.Filter.ActionType = kAcceptAction;
        file.Append(r);
    }
    file.OrderedRewrite(false);
}

// Everything a record keeps, but the time it was read (and the sent date when it is the
// time of reading: the message gave none that could be read).
std::string RecordDigest(const TMessageRecord& m, const std::string& attachmentsFolder)
{
    TDigest d;
    d << m.HeaderText() << static_cast<double>(m.Priority) << static_cast<double>(m.Size)
      << static_cast<double>(m.PreferredTextPart);
    // Read a moment apart from the time of reading, not the same instant.
    const bool dated = std::abs(m.DateSent - m.TimeReceived) > 1.0 / 1440;
    d << (dated ? m.DateSent : -1.0);
    for (const TTextPartInfo& part : m.TextParts())
        d << part.Header << part.Text;
    for (const TAttachmentPartInfo& attachment : m.Attachments()) {
        d << attachment.Header;
        if (attachment.FileName.empty()) {
            d << std::string_view("-");
            continue;
        }
        // The file's name follows the sent date; its bytes are what was saved.
        const std::string name = attachment.FileName.substr(attachmentsFolder.size());
        d << (dated ? std::string_view(name) : std::string_view("undated")) << ReadFileBytes(attachment.FileName);
    }
    return d.Hex();
}

std::string VerdictText(const TFilterOutcome& outcome, const TMessageRecord& m)
{
    TDigest reason;
    reason << outcome.Reason << m.RuleDescription();
    return std::to_string(outcome.Result) + " " + std::to_string(outcome.RecordPosition) + " "
         + std::to_string(outcome.ActionExtInfo) + " " + reason.Hex();
}

} // namespace

TEST(LabeledCorpus, ReadsAndClassifiesEveryMessageAsBefore)
{
    if (!fs::is_directory(kCorpus))
        GTEST_SKIP() << "the labelled corpus is not at " << kCorpus << ": nothing to compare";
    TTempHome home;
    WriteRules();
    const TFilterSettings settings;
    const THtmlFormatMail htmlFormat;
    TFiltersDllProxy module(QUORVIX_FILTERS_MODULE);
    ASSERT_TRUE(module.IsLoaded());
    TFiltersFile file;
    const auto filters = TCompiledFilters::Of(file);

    // A check saves attachments; classify lists them without a file.
    const std::string attachments = home("Attachments/");
    fs::create_directories(attachments);
    TMessageReader checkReader(attachments, htmlFormat);
    TMessageReader classifyReader("", htmlFormat);

    std::ostringstream lines;
    const std::vector<fs::path> files = CorpusFiles();
    ASSERT_EQ(files.size(), 3827u);
    for (const fs::path& path : files) {
        const std::string raw = ReadFileBytes(path.string());
        const auto size = static_cast<std::int32_t>(raw.size());
        TMessageRecord checked, classified;
        checkReader.Read(raw, "uidl", size, checked);
        classifyReader.Read(raw, std::string(), size, classified);
        const TFilterOutcome outcome = ClassifyMessage(*filters, module, classified, "you@example.com", settings);
        lines << path.parent_path().filename().string() << '/' << path.filename().string() << ' '
              << RecordDigest(checked, attachments) << ' ' << RecordDigest(classified, std::string()) << ' '
              << VerdictText(outcome, classified) << '\n';
    }

    if (const char* write = std::getenv("QUORVIX_WRITE_GOLDEN"); write && std::string(write) == "1") {
        std::ofstream(kGolden, std::ios::binary) << lines.str();
        GTEST_SKIP() << "wrote " << kGolden;
    }
    std::istringstream expected(ReadFileBytes(kGolden)), actual(lines.str());
    std::string want, got;
    int differences = 0;
    while (std::getline(expected, want)) {
        std::getline(actual, got);
        if (want != got && ++differences <= 20)
            ADD_FAILURE() << "expected " << want << "\n     got " << got;
    }
    EXPECT_EQ(differences, 0);
    EXPECT_FALSE(std::getline(actual, got)) << "more messages than the golden file lists";
}
