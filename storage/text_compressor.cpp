#include "storage/text_compressor.h"

#include "platform/mbcs.h"
#include "storage/html_entity.h"

#include <array>
#include <cstring>

namespace {

constexpr bool IsSpace(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The C locale's punctuation: printable ASCII other than letters, digits and blank.
constexpr bool IsPunctuation(unsigned char c)
{
    return c > ' ' && c < 0x7F && !(c >= '0' && c <= '9') && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z');
}

constexpr bool IsSeparator(unsigned char c)
{
    return IsSpace(c) || IsPunctuation(c);
}

// The bytes that end a run of word bytes: separators, and in HTML the starts of markup.
constexpr std::array<bool, 256> WordStops(bool html)
{
    std::array<bool, 256> stops{};
    for (int c = 0; c < 256; ++c)
        stops[static_cast<std::size_t>(c)] = IsSeparator(static_cast<unsigned char>(c)) || (html && (c == '<' || c == '&'));
    return stops;
}
constexpr std::array<bool, 256> kWordStops = WordStops(false);
constexpr std::array<bool, 256> kHtmlWordStops = WordStops(true);

class TCompressor {
public:
    TCompressor(std::string_view text, bool html)
        : Input(text), Html(html), Stops(html ? kHtmlWordStops : kWordStops)
    {
        Out.reserve(text.size());
    }

    std::string Run()
    {
        const char* at = Input.data();
        const char* const end = at + Input.size();
        while (at < end) {
            // What a tag holds is dropped unread.
            if (State == TState::InTag) {
                const void* close = std::memchr(at, '>', static_cast<std::size_t>(end - at));
                if (!close)
                    break;
                at = static_cast<const char*>(close) + 1;
                State = Resume;
                continue;
            }
            // Only the second byte after a blank can take the blank out again (see
            // RepairDoubleByte): the other bytes of a word are copied a run at a time.
            if (State == TState::Word && Out.size() != BlankIndex + 2) {
                const char* word = at;
                while (word < end && !Stops[static_cast<unsigned char>(*word)])
                    ++word;
                if (word != at) {
                    Out.append(at, word);
                    at = word;
                    continue;
                }
            }
            FeedInput(static_cast<unsigned char>(*at++));
        }
        if (State == TState::InEntity)
            FinishEntity();
        return std::move(Out);
    }

private:
    enum class TState { Leading, Word, SeparatorRun, InTag, InEntity };

    void FeedInput(unsigned char c)
    {
        switch (State) {
        case TState::InTag:
            if (c == '>')
                State = Resume;
            return;
        case TState::InEntity:
            if (c == ';') {
                FinishEntity();
                return;
            }
            EntityName += static_cast<char>(c);
            if (EntityName.size() == kMaxEntityName)
                FinishEntity();
            return;
        default:
            break;
        }
        if (Html && (c == '<' || c == '&')) {
            Resume = State;
            State = c == '<' ? TState::InTag : TState::InEntity;
            EntityName.clear();
            return;
        }
        Feed(c);
    }

    void FinishEntity()
    {
        State = Resume;
        // Decoded bytes are text, never markup.
        for (unsigned char c : DecodeEntity(EntityName, false))
            Feed(c);
    }

    void Feed(unsigned char c)
    {
        bool separator = IsSeparator(c);
        switch (State) {
        case TState::Leading:
            if (!separator) {
                Out += static_cast<char>(c);
                State = TState::Word;
            }
            break;
        case TState::Word:
            if (separator) {
                PunctuationSeen = IsPunctuation(c);
                State = TState::SeparatorRun;
            } else {
                Out += static_cast<char>(c);
                if (!PunctuationSeen)
                    RepairDoubleByte();
            }
            break;
        case TState::SeparatorRun:
            if (separator) {
                if (IsPunctuation(c))
                    PunctuationSeen = true;
            } else {
                WriteBlank();
                Out += static_cast<char>(c);
                State = TState::Word;
            }
            break;
        default:
            break;
        }
    }

    // A blank is never part of a multi-byte character, so the characters after the
    // previous blank can be classified on their own: this keeps the pass linear.
    void WriteBlank()
    {
        std::string_view written(Out);
        std::size_t last = 1;
        for (std::size_t i = SyncPoint; i < written.size(); i += last)
            last = static_cast<unsigned char>(written[i]) < 0x81 ? 1 : CharLength(written, i);
        BlankFollowsTrailByte = SyncPoint < written.size() && last > 1;
        Out += ' ';
        BlankIndex = Out.size() - 1;
        SyncPoint = Out.size();
    }

    // After byte i was written: "X<blank>LT" with X ending in a trail byte and L a
    // lead byte loses its blank.
    void RepairDoubleByte()
    {
        std::size_t i = Out.size() - 1;
        if (Out.size() < 5 || i - 2 != BlankIndex || Out[i - 2] != ' ' || !BlankFollowsTrailByte)
            return;
        if (!IsLeadByte(std::string_view(Out.data(), i + 1), i - 1))
            return;
        Out.erase(i - 2, 1);
        SyncPoint = i - 2;
        BlankIndex = std::string::npos;
    }

    static constexpr std::size_t kMaxEntityName = 255;

    std::string_view Input;
    bool Html;
    const std::array<bool, 256>& Stops;
    std::string Out;
    TState State = TState::Leading;
    TState Resume = TState::Leading;
    bool PunctuationSeen = false;
    std::string EntityName;
    std::size_t SyncPoint = 0;
    std::size_t BlankIndex = std::string::npos;
    bool BlankFollowsTrailByte = false;
};

} // namespace

bool IsHtmlContentType(std::string_view contentType)
{
    return AnsiFind(AnsiLowerCase(contentType), "text/html") != std::string_view::npos;
}

bool TTextCompressor::CanCompress(std::string_view)
{
    return true;
}

std::string TTextCompressor::CompressText(std::string_view text, std::string_view contentType)
{
    return IsHtmlContentType(contentType) ? CompressHtml(text) : CompressPlain(text);
}

std::string TTextCompressor::CompressPlain(std::string_view text)
{
    return TCompressor(text, false).Run();
}

std::string TTextCompressor::CompressHtml(std::string_view text)
{
    return TCompressor(text, true).Run();
}
