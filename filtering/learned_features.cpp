#include "filtering/learned_features.h"

#include "filtering/header_analysis.h"
#include "platform/mbcs.h"
#include "storage/message_record.h"
#include "storage/text_compressor.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <string>
#include <string_view>
#include <utility>

namespace {

// A header value beyond this tells nothing new and costs time (long Received chains).
constexpr std::size_t kMaxHeaderValue = 2048;
// Longer ASCII "words" are encodings or junk: they count as one shape feature.
constexpr std::size_t kMaxWordLength = 32;
// A text part is read up to here; spam says what it wants early.
constexpr std::size_t kMaxPartText = 32768;

constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

constexpr std::uint64_t Step(std::uint64_t h, unsigned char c)
{
    return (h ^ c) * kFnvPrime;
}

constexpr std::uint64_t Fnv(std::uint64_t h, std::string_view bytes)
{
    for (char c : bytes)
        h = Step(h, static_cast<unsigned char>(c));
    return h;
}

// A prefix's hashes, worked out once for all the features of a text.
struct TPrefix {
    constexpr explicit TPrefix(std::string_view prefix) : TPrefix(Fnv(kFnvOffset, prefix), 0) {}
    std::uint64_t Single;
    std::uint64_t Pair;

private:
    constexpr TPrefix(std::uint64_t name, int) : Single(Step(name, 0x1f)), Pair(Step(name, 0x1e)) {}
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

constexpr std::size_t kSlotWords = kLearnedFeatureSlots / 64;

// The distinct features of one message: a bit per slot, and a bit per word of those that
// has any, so that they come out sorted without a sort and the bits are cleared by
// visiting only the words in use. The bits belong to the thread and are left clear.
class TFeatureSet {
public:
    TFeatureSet() : Bits(ThreadBits()) {}
    ~TFeatureSet() { Drain([](std::uint32_t) {}); }
    TFeatureSet(const TFeatureSet&) = delete;
    TFeatureSet& operator=(const TFeatureSet&) = delete;

    void Add(const TPrefix& prefix, std::string_view token) { Put(Fnv(prefix.Single, token)); }
    // The feature of a finished hash (a word hashed as it was read).
    void Put(std::uint64_t h)
    {
        const auto slot = static_cast<std::uint32_t>((h ^ (h >> 32)) & (kLearnedFeatureSlots - 1));
        std::uint64_t& word = Bits.Slots[slot / 64];
        const std::uint64_t bit = std::uint64_t{1} << (slot % 64);
        Count += (word & bit) == 0;
        word |= bit;
        Bits.Used[slot / 64 / 64] |= std::uint64_t{1} << (slot / 64 % 64);
    }

    std::vector<std::uint32_t> Take()
    {
        std::vector<std::uint32_t> features(Count);
        std::uint32_t* out = features.data();
        Drain([&](std::uint32_t slot) { *out++ = slot; });
        return features;
    }

private:
    struct TBits {
        std::vector<std::uint64_t> Slots = std::vector<std::uint64_t>(kSlotWords);
        std::vector<std::uint64_t> Used = std::vector<std::uint64_t>(kSlotWords / 64);
    };
    static TBits& ThreadBits()
    {
        thread_local TBits bits;
        return bits;
    }

    template <typename TVisit> void Drain(TVisit visit)
    {
        for (std::size_t i = 0; i < Bits.Used.size(); ++i)
            for (std::uint64_t used = std::exchange(Bits.Used[i], 0); used != 0; used &= used - 1) {
                const std::size_t w = i * 64 + static_cast<std::size_t>(std::countr_zero(used));
                for (std::uint64_t slots = std::exchange(Bits.Slots[w], 0); slots != 0; slots &= slots - 1)
                    visit(static_cast<std::uint32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(slots))));
            }
        Count = 0;
    }

    TBits& Bits;
    std::size_t Count = 0;
};

// ASCII only, whatever the process's locale: the same message gives the same features.
constexpr bool IsAsciiAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr char AsciiLower(unsigned char c)
{
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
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

constexpr std::array<unsigned char, 256> kLower = [] {
    std::array<unsigned char, 256> lower{};
    for (int c = 0; c < 256; ++c)
        lower[c] = static_cast<unsigned char>(AsciiLower(static_cast<unsigned char>(c)));
    return lower;
}();

// Words and character pairs of a text; with Pairs also pairs of neighbouring ASCII
// words. A word is hashed while it is read, lower-cased, as a feature of its own, as the
// first of a pair and as the second after the word before; a word longer than
// kMaxWordLength counts by its length alone.
template <bool Pairs> void AddText(TFeatureSet& set, const TPrefix& prefix, std::string_view text)
{
    bool hasPrevious = false;
    // The pair hash over the previous word and the blank after it.
    std::uint64_t previous = 0;
    // Where the double-byte character just before starts; 0 bytes long when there is none.
    std::size_t lastChar = 0;
    std::size_t lastLength = 0;
    const std::size_t end = text.size();
    for (std::size_t i = 0; i < end;) {
        auto c = static_cast<unsigned char>(text[i]);
        TByteKind kind = kByteKinds[c];
        if (kind == kWordByte) {
            std::size_t length = 0;
            // Trailing punctuation belongs to the sentence, not the word: the hashes before it.
            std::size_t marks = 0;
            std::uint64_t single = prefix.Single, first = prefix.Pair, second = previous;
            std::uint64_t singleKept = 0, firstKept = 0, secondKept = 0;
            do {
                if (kind == kWordByte) {
                    marks = 0;
                } else if (marks++ == 0) {
                    singleKept = single;
                    firstKept = first;
                    secondKept = second;
                }
                const unsigned char lower = kLower[c];
                single = Step(single, lower);
                if constexpr (Pairs) {
                    first = Step(first, lower);
                    second = Step(second, lower);
                }
                ++length;
                if (++i == end)
                    break;
                c = static_cast<unsigned char>(text[i]);
                kind = kByteKinds[c];
            } while (kind == kWordByte || kind == kWordMark);
            if (marks > 0) {
                single = singleKept;
                first = firstKept;
                second = secondKept;
            }
            const std::size_t size = length - marks;
            if (size > kMaxWordLength) {
                const char longWord[] = {'#', 'l', 'o', 'n', 'g', static_cast<char>('0' + std::min<std::size_t>(size / 16, 8))};
                const std::string_view token(longWord, sizeof longWord);
                single = Fnv(prefix.Single, token);
                first = Fnv(prefix.Pair, token);
                second = Fnv(previous, token);
            }
            set.Put(single);
            if constexpr (Pairs) {
                if (hasPrevious)
                    set.Put(second);
                previous = Step(first, ' ');
                hasPrevious = true;
            }
            lastLength = 0;
            continue;
        }
        std::size_t n = 1;
        if (kind == kHighByte)
            n = CharLength(text, i);
        if (n > 1) {
            set.Add(prefix, text.substr(lastLength == 0 ? i : lastChar, lastLength + n));
            lastChar = i;
            lastLength = n;
        } else {
            lastLength = 0;
        }
        // A line end or sentence mark separates word pairs; blanks do not.
        if (kind != kBlank)
            hasPrevious = false;
        i += n;
    }
}

bool IsHostByte(unsigned char c)
{
    return IsAsciiAlnum(c) || c == '.' || c == '-';
}

// The host names after "http://", "https://" and "www.", with their last two labels.
// Read from the text as it is: "://" is no byte of a double-byte character, so each
// host starts on a character boundary and holds ASCII alone, lower-cased here.
void AddLinkHosts(TFeatureSet& sink, std::string_view text)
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
std::string MediaType(std::string_view contentType)
{
    // None of the ends is a byte of a double-byte character: the cut leaves the rest as it was.
    return AnsiLowerCase(contentType.substr(0, contentType.find_first_of("; \r\n")));
}

void AddAttachment(TFeatureSet& sink, const TAttachmentPartInfo& attachment)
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
    AddText<false>(sink, kAttachName, name);
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        sink.Add(kAttachExt, AnsiLowerCase(name.substr(dot + 1)));
}

void AddSender(TFeatureSet& sink, const std::string& from)
{
    const std::string address = AnsiLowerCase(MailboxAddress(from));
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
    TFeatureSet sink;
    // Every From field joined as the record's From() joins them, gathered on the way.
    std::string from;
    bool fromSeen = false;
    for (const THeaderField& field : message.Headers().Fields) {
        // Lower-cased as AnsiLowerCase does it; a name of ASCII alone (nearly every one)
        // without a copy.
        char buffer[64];
        std::string lowered;
        std::string_view name;
        if (field.Name.size() <= sizeof buffer
            && std::all_of(field.Name.begin(), field.Name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            for (std::size_t i = 0; i < field.Name.size(); ++i)
                buffer[i] = AsciiLower(static_cast<unsigned char>(field.Name[i]));
            name = std::string_view(buffer, field.Name.size());
        } else {
            lowered = AnsiLowerCase(field.Name);
            name = lowered;
        }
        // The subject's fields one by one give what their joined value gives: the line
        // end between them breaks every word and pair.
        if (name == "subject")
            AddText<true>(sink, kSubject, field.Value);
        if (name == "from") {
            if (fromSeen)
                from += "\r\n";
            from += field.Value;
            fromSeen = true;
        }
        sink.Add(kField, name);
        std::string_view value(field.Value);
        value = value.substr(0, FittingLength(value, kMaxHeaderValue));
        AddText<false>(sink, TPrefix(name), value);
    }
    AddSender(sink, from);
    for (const TTextPartInfo& part : message.TextParts()) {
        const std::string contentType = message.PartContentType(part);
        sink.Add(kPartType, MediaType(contentType));
        std::string_view raw(part.Text);
        raw = raw.substr(0, FittingLength(raw, kMaxPartText));
        AddLinkHosts(sink, raw);
        if (IsHtmlContentType(contentType))
            AddText<true>(sink, kText, TTextCompressor::CompressHtml(raw));
        else
            AddText<true>(sink, kText, raw);
    }
    for (const TAttachmentPartInfo& attachment : message.Attachments())
        AddAttachment(sink, attachment);
    return sink.Take();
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
