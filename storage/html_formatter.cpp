/*
 * Turns HTML into plain text in one pass of a byte-driven state machine: Run feeds each byte to
 * Step, which by the current state writes text, collapses white space, collects tag or entity
 * names, or drops title, style and script contents. What a tag or entity stands for goes into a
 * replay buffer that Run drains before reading more input, and replayed bytes are never taken as
 * markup, so a decoded "<" or "&" is written as text. Opening block tags write their break at
 * once; closing ones hold it until the next visible character, so no break follows the last text.
 */
#include "storage/html_formatter.h"

#include "platform/mbcs.h"
#include "storage/html_entity.h"
#include "storage/text_compressor.h"

namespace {

// A blank or one of the controls tab through CR (codes 9 to 13).
bool IsSpace(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Replacement is the text a tag turns into; Block tags write it as a break (at once or held)
// instead of replaying it.
struct TTagInfo {
    std::string_view Replacement;
    bool Block = false;
};

// Expects a lower-cased name: paragraph tags give a blank line, line tags one break, td and th a
// blank, and any other tag nothing.
TTagInfo LookUpTag(std::string_view lowerName)
{
    static const std::string_view kParagraphTags[] = {"blockquote", "body", "dl", "h1", "h2", "h3", "h4",
                                                      "h5", "h6", "ol", "p", "pre", "table", "ul"};
    static const std::string_view kLineTags[] = {"br", "caption", "div", "hr", "li", "tr"};
    for (std::string_view t : kParagraphTags)
        if (lowerName == t)
            return {"\r\n\r\n", true};
    for (std::string_view t : kLineTags)
        if (lowerName == t)
            return {"\r\n", true};
    if (lowerName == "td" || lowerName == "th")
        return {" ", false};
    return {};
}

class TFormatter {
public:
    explicit TFormatter(std::string_view text) : Input(text) { Out.reserve(text.size()); }

    std::string Run()
    {
        // Replayed bytes come first, so the text of a tag or entity is handled before the next
        // input byte. At the end of input an unfinished entity such as "&amp" is still decoded,
        // while an unfinished tag is dropped.
        for (;;) {
            if (ReplayPos < Replay.size()) {
                Step(static_cast<unsigned char>(Replay[ReplayPos++]), true);
            } else if (Next < Input.size()) {
                Step(static_cast<unsigned char>(Input[Next++]), false);
            } else if (State == TState::InEntity) {
                FinishEntity(); // what was collected still counts at the very end
            } else {
                break;
            }
        }
        return std::move(Out);
    }

private:
    enum class TState {
        Start, Text, BlankRun, AfterBlock, OpenName, OpenRest, CloseName, CloseRest,
        InEntity, InTitle, InStyle, InScript, InPre
    };

    void Step(unsigned char c, bool replayed)
    {
        // Only bytes from the input can open a tag or entity; replayed bytes are always text.
        bool markup = !replayed;
        switch (State) {
        // White space before the first visible character is dropped.
        case TState::Start:
            if (markup && StartsMarkup(c, TState::Start))
                return;
            if (!IsSpace(c)) {
                Write(c);
                State = TState::Text;
            }
            return;
        case TState::Text:
            if (markup && StartsMarkup(c, TState::Text))
                return;
            // White space only moves to BlankRun; the blank is written, if at all, before the next
            // visible character.
            if (IsSpace(c)) {
                State = TState::BlankRun;
                return;
            }
            if (!PendingBreak.empty()) {
                WritePendingBreak();
            } else if (PendingBlank) {
                if (!Out.empty())
                    Out += ' ';
                PendingBlank = false;
            }
            Write(c);
            return;
        case TState::BlankRun:
            // Markup inside a blank run notes the blank and returns to BlankRun afterwards, so "a
            // <b>c" still gives "a c" and "a &amp; b" gives "a & b".
            if (markup && (c == '<' || c == '&')) {
                PendingBlank = true;
                StartsMarkup(c, TState::BlankRun);
                return;
            }
            if (IsSpace(c))
                return;
            // A held break takes the place of the blank, and no blank is ever written at the start
            // of the output.
            if (!PendingBreak.empty())
                WritePendingBreak();
            else if (!Out.empty())
                Out += ' ';
            PendingBlank = false;
            Write(c);
            State = TState::Text;
            return;
        // White space after a block tag is dropped; the first visible character writes any held
        // break and goes back to Text.
        case TState::AfterBlock:
            if (markup && StartsMarkup(c, TState::AfterBlock))
                return;
            if (IsSpace(c))
                return;
            WritePendingBreak();
            Write(c);
            State = TState::Text;
            return;
        case TState::OpenName:
        case TState::CloseName:
            // Attributes are skipped in the Rest states until ">"; a name is cut at kMaxName
            // bytes, which matches none of the known tags.
            if (c == '>') {
                EndTag();
            } else if (IsSpace(c) || c == '/') {
                // "<br/>" is a br tag: the slash of an empty element is no part of its name.
                State = State == TState::OpenName ? TState::OpenRest : TState::CloseRest;
            } else if (TagName.size() < kMaxName) {
                TagName += static_cast<char>(c);
            }
            return;
        case TState::OpenRest:
        case TState::CloseRest:
            if (c == '>')
                EndTag();
            return;
        case TState::InEntity:
            if (c == ';') {
                FinishEntity();
                return;
            }
            // Without a ";" the name runs on over the following text, blanks and "<" included,
            // until kMaxName bytes, and is then decoded as it stands.
            EntityName += static_cast<char>(c);
            if (EntityName.size() == kMaxName)
                FinishEntity();
            return;
        case TState::InTitle:
            DropUntilClosing(c, markup, "title");
            return;
        case TState::InStyle:
            DropUntilClosing(c, markup, "style");
            return;
        case TState::InScript:
            DropUntilClosing(c, markup, "script");
            return;
        case TState::InPre:
            // Inside pre every byte is written as it is, white space included; only "&" and a
            // matching "</pre" are markup, so other tags appear literally.
            if (markup && c == '<' && ClosingTagAhead("pre")) {
                StartClosingTag();
                return;
            }
            if (markup && c == '&') {
                StartEntity(TState::InPre);
                return;
            }
            Write(c);
            return;
        }
    }

    // "<" or "&" from the input: starts a tag or an entity that returns to `from`.
    bool StartsMarkup(unsigned char c, TState from)
    {
        if (c == '<') {
            // The "/" of a closing tag is taken straight from the input here, one byte ahead of
            // Run.
            TagReturn = from;
            TagName.clear();
            if (Next < Input.size() && Input[Next] == '/') {
                ++Next;
                State = TState::CloseName;
            } else {
                State = TState::OpenName;
            }
            return true;
        }
        if (c == '&') {
            StartEntity(from);
            return true;
        }
        return false;
    }

    void StartEntity(TState from)
    {
        EntityReturn = from;
        EntityName.clear();
        State = TState::InEntity;
    }

    void FinishEntity()
    {
        // The state is restored before the replay, so the decoded bytes count as text of the state
        // the entity began in: "&lt;" in Text writes "<".
        State = EntityReturn;
        StartReplay(DecodeEntity(EntityName, true));
    }

    void StartClosingTag()
    {
        // Only called after ClosingTagAhead has seen the "/" at Next.
        ++Next; // the "/"
        TagName.clear();
        State = TState::CloseName;
    }

    // "</name" followed by ">" or white space, right after the "<" just read.
    bool ClosingTagAhead(std::string_view name) const
    {
        // Next is already past "<", and end is the index right after the name, which must lie
        // inside the input: with Next 5 and "pre", bytes 5 to 8 must be "/pre" and byte 9 ">" or
        // white space, so "</pre" at the very end does not count.
        std::size_t end = Next + 1 + name.size();
        return end < Input.size() && Input[Next] == '/' && AnsiSameText(Input.substr(Next + 1, name.size()), name)
            && (Input[end] == '>' || IsSpace(static_cast<unsigned char>(Input[end])));
    }

    // Contents of title, style and script are dropped; their closing tag returns to
    // the state before the opening one (TagReturn is still that state).
    void DropUntilClosing(unsigned char c, bool markup, std::string_view name)
    {
        // Everything else, tags included, is dropped without a state change.
        if (markup && c == '<' && ClosingTagAhead(name))
            StartClosingTag();
    }

    void EndTag()
    {
        // An opening block tag writes its break at once unless the output is empty or a body break
        // was just written, and cancels any held break or blank; a closing block tag holds its
        // break in PendingBreak for the next visible character.
        bool opening = State == TState::OpenName || State == TState::OpenRest;
        std::string name = AnsiLowerCase(TagName);
        TTagInfo tag = LookUpTag(name);
        if (opening) {
            if (tag.Block) {
                if (!Out.empty() && !BodyBreak) {
                    Out += tag.Replacement;
                    if (name == "body")
                        BodyBreak = true;
                }
                PendingBreak.clear();
                PendingBlank = false;
            }
            // TagReturn keeps the state from before these tags, which a closing title, style or
            // script returns to; pre is a paragraph tag, so its break is already written above.
            if (name == "pre") {
                State = TState::InPre;
            } else if (name == "title") {
                State = TState::InTitle;
            } else if (name == "style") {
                State = TState::InStyle;
            } else if (name == "script") {
                State = TState::InScript;
            } else if (tag.Block) {
                State = TState::AfterBlock;
            } else {
                // Inline tags go back to where the tag began and replay their replacement: a blank
                // for td and th, nothing for others.
                State = TagReturn;
                StartReplay(tag.Replacement);
            }
            return;
        }
        if (tag.Block) {
            State = TState::AfterBlock;
            PendingBreak = tag.Replacement;
            PendingBlank = false;
        } else {
            State = TagReturn;
            if (name != "style" && name != "script")
                StartReplay(tag.Replacement);
        }
    }

    void StartReplay(std::string_view bytes)
    {
        // Run drains the replay before reading input again, so a replay started from an input byte
        // always finds the last one finished.
        Replay.assign(bytes);
        ReplayPos = 0;
    }

    void WritePendingBreak()
    {
        // A held break is dropped, not written, while the output is empty or right after a body
        // break.
        if (!Out.empty() && !BodyBreak)
            Out += PendingBreak;
        PendingBreak.clear();
    }

    void Write(unsigned char c)
    {
        // Any written byte ends the body-break suppression.
        Out += static_cast<char>(c);
        BodyBreak = false;
    }

    // Caps the collected tag and entity names; an entity name that reaches it is decoded at once.
    static constexpr std::size_t kMaxName = 255;

    std::string_view Input;
    std::size_t Next = 0;
    std::string Out;
    TState State = TState::Start;
    TState TagReturn = TState::Start;
    TState EntityReturn = TState::Start;
    std::string TagName;
    std::string EntityName;
    // Break of the last closing block tag, written before the next visible character.
    std::string PendingBreak;
    // Notes a blank cut by markup; block tags cancel it.
    bool PendingBlank = false;
    // Set once the blank line of an opening body tag is written; until the next written byte it
    // stops any further block break, written or held.
    bool BodyBreak = false;
    // Bytes a tag or entity stands for, fed to Step as text before more input.
    std::string Replay;
    std::size_t ReplayPos = 0;
};

} // namespace

bool THtmlFormatter::CanFormat(std::string_view contentType)
{
    return IsHtmlContentType(contentType);
}

std::string THtmlFormatter::FormatText(std::string_view text, std::string_view contentType)
{
    // Any other content type leaves the text as it is.
    return CanFormat(contentType) ? HtmlToText(text) : std::string(text);
}

std::string THtmlFormatter::HtmlToText(std::string_view text)
{
    return TFormatter(text).Run();
}
