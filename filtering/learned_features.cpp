#include "filtering/learned_features.h"

#include "filtering/header_analysis.h"
#include "platform/mbcs.h"
#include "storage/message_record.h"
#include "storage/text_compressor.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace {

// A header value beyond this tells nothing new and costs time (long Received chains).
constexpr std::size_t kMaxHeaderValue = 2048;
// Longer ASCII "words" are encodings or junk: they count as one shape feature.
constexpr std::size_t kMaxWordLength = 32;
// A text part is read up to here; spam says what it wants early.
constexpr std::size_t kMaxPartText = 32768;

constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

std::uint64_t Fnv(std::uint64_t h, std::string_view bytes)
{
    for (unsigned char c : bytes) {
        h ^= c;
        h *= kFnvPrime;
    }
    return h;
}

// A prefix's hashes, worked out once for all the features of a text.
struct TPrefix {
    explicit TPrefix(std::string_view prefix)
    {
        const std::uint64_t h = Fnv(kFnvOffset, prefix);
        Single = Fnv(h, "\x1f");
        Pair = Fnv(h, "\x1e");
    }
    std::uint64_t Single;
    std::uint64_t Pair;
};

class TFeatureSink {
public:
    explicit TFeatureSink(std::vector<std::uint32_t>& out) : Out(out) {}

    void Add(const TPrefix& prefix, std::string_view token) { Put(Fnv(prefix.Single, token)); }
    void Add(const TPrefix& prefix, std::string_view first, std::string_view second)
    {
        Put(Fnv(Fnv(Fnv(prefix.Pair, first), " "), second));
    }
    void Add(std::string_view prefix, std::string_view token) { Add(TPrefix(prefix), token); }

private:
    void Put(std::uint64_t h) { Out.push_back(static_cast<std::uint32_t>((h ^ (h >> 32)) & (kLearnedFeatureSlots - 1))); }

    std::vector<std::uint32_t>& Out;
};

// ASCII only, whatever the process's locale: the same message gives the same features.
bool IsAsciiAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char AsciiLower(unsigned char c)
{
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
}

bool IsWordByte(unsigned char c)
{
    return IsAsciiAlnum(c) || c == '$' || c == '\'' || c == '-' || c == '.' || c == '_';
}

// Words and character pairs of a text; pairs of neighbouring ASCII words with pairs.
void AddText(TFeatureSink& sink, std::string_view name, std::string_view text, bool pairs)
{
    const TPrefix prefix(name);
    std::string word;
    std::string previous;
    std::string_view lastChar;
    auto endWord = [&] {
        // Trailing punctuation belongs to the sentence, not the word.
        while (!word.empty() && (word.back() == '.' || word.back() == '-' || word.back() == '\''))
            word.pop_back();
        if (word.empty())
            return;
        if (word.size() > kMaxWordLength)
            word = "#long" + std::to_string(std::min<std::size_t>(word.size() / 16, 8));
        sink.Add(prefix, word);
        if (pairs && !previous.empty())
            sink.Add(prefix, previous, word);
        previous.swap(word);
        word.clear();
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t n = c < 0x80 ? 1 : CharLength(text, i);
        if (n > 1) {
            endWord();
            previous.clear();
            const std::string_view ch = text.substr(i, n);
            if (lastChar.empty())
                sink.Add(prefix, ch);
            else
                sink.Add(prefix, std::string_view(lastChar.data(), lastChar.size() + n));
            lastChar = ch;
        } else {
            lastChar = {};
            if (IsWordByte(c) && !(word.empty() && (c == '.' || c == '-' || c == '\'')))
                word += AsciiLower(c);
            else {
                endWord();
                // A line end or sentence mark separates word pairs; blanks do not.
                if (c != ' ' && c != '\t')
                    previous.clear();
            }
        }
        i += n;
    }
    endWord();
}

bool IsHostByte(unsigned char c)
{
    return IsAsciiAlnum(c) || c == '.' || c == '-';
}

// The host names after "http://", "https://" and "www.", with their last two labels.
void AddLinkHosts(TFeatureSink& sink, const std::string& lower)
{
    for (std::size_t at = lower.find("://"); at != std::string::npos; at = lower.find("://", at + 3)) {
        std::size_t start = at + 3;
        std::size_t end = start;
        while (end < lower.size() && IsHostByte(static_cast<unsigned char>(lower[end])))
            ++end;
        std::string_view host(lower.data() + start, end - start);
        while (!host.empty() && host.back() == '.')
            host.remove_suffix(1);
        if (host.empty())
            continue;
        sink.Add("url", host);
        std::size_t dot = host.rfind('.');
        if (dot != std::string_view::npos && dot > 0) {
            std::size_t second = host.rfind('.', dot - 1);
            if (second != std::string_view::npos)
                sink.Add("urldomain", host.substr(second + 1));
        }
        // Addresses given as numbers are a mark of their own.
        if (std::all_of(host.begin(), host.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.'; }))
            sink.Add("url", "#ip");
    }
}

// A parameter of a MIME header (name=, filename=), unquoted; empty when absent.
std::string HeaderParameter(const std::string& lowerHeader, const std::string& header, std::string_view name)
{
    for (std::size_t at = lowerHeader.find(name); at != std::string::npos; at = lowerHeader.find(name, at + 1)) {
        if (at > 0 && IsAsciiAlnum(static_cast<unsigned char>(lowerHeader[at - 1])))
            continue;
        std::size_t start = at + name.size();
        while (start < header.size() && header[start] == ' ')
            ++start;
        if (start >= header.size() || header[start] != '=')
            continue;
        ++start;
        while (start < header.size() && header[start] == ' ')
            ++start;
        if (start < header.size() && header[start] == '"') {
            std::size_t end = header.find('"', start + 1);
            return header.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
        }
        std::size_t end = header.find_first_of(";\r\n", start);
        return header.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    return {};
}

// The type/subtype of a Content-Type value, lower-cased.
std::string MediaType(const std::string& contentType)
{
    std::string lower = AnsiLowerCase(contentType);
    std::size_t end = lower.find_first_of("; \r\n");
    lower = lower.substr(0, end);
    return lower;
}

void AddAttachment(TFeatureSink& sink, const TAttachmentPartInfo& attachment)
{
    const std::string lower = AnsiLowerCase(attachment.Header);
    THeaderList fields;
    fields.Parse(attachment.Header);
    sink.Add("attachtype", MediaType(fields.Value("Content-Type")));
    std::string name = HeaderParameter(lower, attachment.Header, "filename");
    if (name.empty())
        name = HeaderParameter(lower, attachment.Header, "name");
    if (name.empty())
        return;
    AddText(sink, "attachname", name, false);
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        sink.Add("attachext", AnsiLowerCase(name.substr(dot + 1)));
}

void AddSender(TFeatureSink& sink, const TMessageRecord& message)
{
    const std::string address = AnsiLowerCase(MailboxAddress(message.From()));
    if (address.empty()) {
        sink.Add("sender", "#none");
        return;
    }
    sink.Add("sender", address);
    std::size_t at = address.find('@');
    if (at != std::string::npos)
        sink.Add("senderdomain", address.substr(at + 1));
}

} // namespace

std::vector<std::uint32_t> LearnedFeatures(const TMessageRecord& message)
{
    std::vector<std::uint32_t> features;
    features.reserve(1024);
    TFeatureSink sink(features);

    AddText(sink, "subject", message.Subject(), true);
    AddSender(sink, message);
    for (const THeaderField& field : message.Headers().Fields) {
        const std::string name = AnsiLowerCase(field.Name);
        sink.Add("field", name);
        std::string_view value(field.Value);
        value = value.substr(0, FittingLength(value, kMaxHeaderValue));
        AddText(sink, name, value, false);
    }
    for (const TTextPartInfo& part : message.TextParts()) {
        const std::string contentType = message.PartContentType(part);
        sink.Add("parttype", MediaType(contentType));
        std::string_view raw(part.Text);
        raw = raw.substr(0, FittingLength(raw, kMaxPartText));
        AddLinkHosts(sink, AnsiLowerCase(raw));
        if (IsHtmlContentType(contentType))
            AddText(sink, "text", TTextCompressor::CompressHtml(raw), true);
        else
            AddText(sink, "text", raw, true);
    }
    for (const TAttachmentPartInfo& attachment : message.Attachments())
        AddAttachment(sink, attachment);

    // Distinct by a bitmap of the slots (cleared again after), so that only the distinct
    // features are sorted.
    thread_local std::vector<bool> seen(kLearnedFeatureSlots);
    std::size_t distinct = 0;
    for (std::uint32_t f : features)
        if (!seen[f]) {
            seen[f] = true;
            features[distinct++] = f;
        }
    features.resize(distinct);
    for (std::uint32_t f : features)
        seen[f] = false;
    std::sort(features.begin(), features.end());
    return features;
}

std::uint64_t LearnedDigest(const TMessageRecord& message)
{
    std::uint64_t h = Fnv(kFnvOffset, message.HeaderText());
    // A message without a header is told apart by its text.
    if (message.HeaderText().empty())
        for (const TTextPartInfo& part : message.TextParts())
            h = Fnv(h, part.Text);
    return h;
}
