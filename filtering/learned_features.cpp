#include "filtering/learned_features.h"

#include "filtering/header_analysis.h"
#include "platform/mbcs.h"
#include "storage/message_record.h"
#include "storage/text_compressor.h"

#include <algorithm>
#include <array>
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

constexpr std::uint64_t Fnv(std::uint64_t h, std::string_view bytes)
{
    for (char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= kFnvPrime;
    }
    return h;
}

// A prefix's hashes, worked out once for all the features of a text.
struct TPrefix {
    constexpr explicit TPrefix(std::string_view prefix)
        : Single(Fnv(Fnv(kFnvOffset, prefix), "\x1f")), Pair(Fnv(Fnv(kFnvOffset, prefix), "\x1e"))
    {
    }
    std::uint64_t Single;
    std::uint64_t Pair;
};

constexpr TPrefix kSubject("subject");
constexpr TPrefix kSender("sender");
constexpr TPrefix kSenderDomain("senderdomain");
constexpr TPrefix kField("field");
constexpr TPrefix kPartType("parttype");
constexpr TPrefix kText("text");
constexpr TPrefix kUrl("url");
constexpr TPrefix kUrlDomain("urldomain");
constexpr TPrefix kAttachType("attachtype");
constexpr TPrefix kAttachName("attachname");
constexpr TPrefix kAttachExt("attachext");

class TFeatureSink {
public:
    explicit TFeatureSink(std::vector<std::uint32_t>& out) : Out(out) {}

    void Add(const TPrefix& prefix, std::string_view token) { Put(Fnv(prefix.Single, token)); }
    // The feature whose text continues a hash state (a pair after its first word).
    void Put(std::uint64_t h) { Out.push_back(static_cast<std::uint32_t>((h ^ (h >> 32)) & (kLearnedFeatureSlots - 1))); }

private:
    std::vector<std::uint32_t>& Out;
};

// ASCII only, whatever the process's locale: the same message gives the same features.
constexpr bool IsAsciiAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// How the word scan treats a byte.
enum TByteKind : unsigned char {
    kBreak,    // ends a word and the pairing
    kBlank,    // ends a word; the next one still pairs with it
    kWordByte, // letters, digits, '$', '_'
    kWordMark, // '.', '-', '\'': inside a word only, and not at its end
    kHighByte, // may start a double-byte character
};

constexpr std::array<TByteKind, 256> kByteKinds = [] {
    std::array<TByteKind, 256> kinds{};
    for (int c = 0; c < 256; ++c) {
        if (IsAsciiAlnum(static_cast<unsigned char>(c)) || c == '$' || c == '_')
            kinds[c] = kWordByte;
        else if (c == '.' || c == '-' || c == '\'')
            kinds[c] = kWordMark;
        else if (c == ' ' || c == '\t')
            kinds[c] = kBlank;
        else if (c >= 0x80)
            kinds[c] = kHighByte;
        else
            kinds[c] = kBreak;
    }
    return kinds;
}();

constexpr char AsciiLower(unsigned char c)
{
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
}

// Words and character pairs of a text; pairs of neighbouring ASCII words with pairs.
// Hashed as they are read: a word longer than kMaxWordLength counts by its length
// alone, so only that much of it is kept.
void AddText(TFeatureSink& sink, const TPrefix& prefix, std::string_view text, bool pairs)
{
    char word[kMaxWordLength];
    std::size_t length = 0;
    // Trailing punctuation belongs to the sentence, not the word.
    std::size_t marks = 0;
    bool hasPrevious = false;
    // The pair hash over the previous word and the blank after it.
    std::uint64_t previous = 0;
    // Where the double-byte character just before starts; 0 bytes long when there is none.
    std::size_t lastChar = 0;
    std::size_t lastLength = 0;
    auto endWord = [&] {
        const std::size_t size = length - marks;
        length = marks = 0;
        if (size == 0)
            return;
        char longWord[] = "#long0";
        std::string_view token(word, size);
        if (size > kMaxWordLength) {
            longWord[5] = static_cast<char>('0' + std::min<std::size_t>(size / 16, 8));
            token = std::string_view(longWord, 6);
        }
        sink.Add(prefix, token);
        if (!pairs)
            return;
        if (hasPrevious)
            sink.Put(Fnv(previous, token));
        previous = Fnv(Fnv(prefix.Pair, token), " ");
        hasPrevious = true;
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        TByteKind kind = kByteKinds[c];
        std::size_t n = 1;
        if (kind == kHighByte) {
            n = CharLength(text, i);
            if (n == 1)
                kind = kBreak;
        }
        if (kind == kWordMark && length == 0)
            kind = kBreak;
        switch (kind) {
        case kWordByte:
        case kWordMark:
            if (length < kMaxWordLength)
                word[length] = AsciiLower(c);
            ++length;
            marks = kind == kWordMark ? marks + 1 : 0;
            lastLength = 0;
            break;
        case kBlank:
            endWord();
            lastLength = 0;
            break;
        case kBreak:
            endWord();
            hasPrevious = false;
            lastLength = 0;
            break;
        case kHighByte:
            endWord();
            hasPrevious = false;
            sink.Add(prefix, text.substr(lastLength == 0 ? i : lastChar, lastLength + n));
            lastChar = i;
            lastLength = n;
            break;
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
// Read from the text as it is: "://" is no byte of a double-byte character, so each
// host starts on a character boundary and holds ASCII alone, lower-cased here.
void AddLinkHosts(TFeatureSink& sink, std::string_view text)
{
    std::string lower;
    for (std::size_t at = text.find("://"); at != std::string_view::npos; at = text.find("://", at + 3)) {
        std::size_t start = at + 3;
        std::size_t end = start;
        while (end < text.size() && IsHostByte(static_cast<unsigned char>(text[end])))
            ++end;
        lower.assign(text.substr(start, end - start));
        for (char& c : lower)
            c = AsciiLower(static_cast<unsigned char>(c));
        std::string_view host(lower);
        while (!host.empty() && host.back() == '.')
            host.remove_suffix(1);
        if (host.empty())
            continue;
        sink.Add(kUrl, host);
        std::size_t dot = host.rfind('.');
        if (dot != std::string_view::npos && dot > 0) {
            std::size_t second = host.rfind('.', dot - 1);
            if (second != std::string_view::npos)
                sink.Add(kUrlDomain, host.substr(second + 1));
        }
        // Addresses given as numbers are a mark of their own.
        if (std::all_of(host.begin(), host.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.'; }))
            sink.Add(kUrl, "#ip");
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
    sink.Add(kAttachType, MediaType(fields.Value("Content-Type")));
    std::string name = HeaderParameter(lower, attachment.Header, "filename");
    if (name.empty())
        name = HeaderParameter(lower, attachment.Header, "name");
    if (name.empty())
        return;
    AddText(sink, kAttachName, name, false);
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        sink.Add(kAttachExt, AnsiLowerCase(name.substr(dot + 1)));
}

void AddSender(TFeatureSink& sink, const TMessageRecord& message)
{
    const std::string address = AnsiLowerCase(MailboxAddress(message.From()));
    if (address.empty()) {
        sink.Add(kSender, "#none");
        return;
    }
    sink.Add(kSender, address);
    std::size_t at = address.find('@');
    if (at != std::string::npos)
        sink.Add(kSenderDomain, std::string_view(address).substr(at + 1));
}

} // namespace

std::vector<std::uint32_t> LearnedFeatures(const TMessageRecord& message)
{
    std::vector<std::uint32_t> features;
    features.reserve(1024);
    TFeatureSink sink(features);

    AddText(sink, kSubject, message.Subject(), true);
    AddSender(sink, message);
    for (const THeaderField& field : message.Headers().Fields) {
        const std::string name = AnsiLowerCase(field.Name);
        sink.Add(kField, name);
        std::string_view value(field.Value);
        value = value.substr(0, FittingLength(value, kMaxHeaderValue));
        AddText(sink, TPrefix(name), value, false);
    }
    for (const TTextPartInfo& part : message.TextParts()) {
        const std::string contentType = message.PartContentType(part);
        sink.Add(kPartType, MediaType(contentType));
        std::string_view raw(part.Text);
        raw = raw.substr(0, FittingLength(raw, kMaxPartText));
        AddLinkHosts(sink, raw);
        if (IsHtmlContentType(contentType))
            AddText(sink, kText, TTextCompressor::CompressHtml(raw), true);
        else
            AddText(sink, kText, raw, true);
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
