/*
 * Parses a Mozilla prefs file into a map from name to value. The constructor reads the whole file
 * and drives TPrefsScanner, which skips blanks and comments before each token. A statement that
 * does not parse is dropped with the rest of its line. Text and Integer look names up and return
 * the fallback when the kind does not match.
 */
#include "import/mozilla_prefs.h"

#include "platform/codec.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

namespace {

// A reader over the file's text; every step is false when the text does not fit.
class TPrefsScanner {
public:
    // Keeps a reference to text, so the string must outlive the scanner.
    explicit TPrefsScanner(const std::string& text) : Text(text) {}

    bool AtEnd()
    {
        SkipBlanksAndComments();
        return Pos >= Text.size();
    }
    bool Expect(char c)
    {
        SkipBlanksAndComments();
        if (Pos >= Text.size() || Text[Pos] != c)
            return false;
        ++Pos;
        return true;
    }
    // A name, number or true/false.
    std::string Word()
    {
        SkipBlanksAndComments();
        std::size_t begin = Pos;
        // Letters, digits, '_', '-' and '+' form one word, so -5 or true is a single token; an
        // empty result means no word was there.
        while (Pos < Text.size() && (std::isalnum(static_cast<unsigned char>(Text[Pos])) || Text[Pos] == '_' ||
                                     Text[Pos] == '-' || Text[Pos] == '+'))
            ++Pos;
        return Text.substr(begin, Pos - begin);
    }
    bool AtQuote()
    {
        SkipBlanksAndComments();
        return Pos < Text.size() && (Text[Pos] == '"' || Text[Pos] == '\'');
    }
    bool String(std::string& value)
    {
        if (!AtQuote())
            return false;
        char quote = Text[Pos++];
        value.clear();
        while (Pos < Text.size() && Text[Pos] != quote && Text[Pos] != '\n') {
            char c = Text[Pos++];
            // A backslash takes the next character literally, except n and r, which become line
            // breaks; so \" does not end the string.
            if (c == '\\' && Pos < Text.size()) {
                c = Text[Pos++];
                c = c == 'n' ? '\n' : c == 'r' ? '\r' : c;
            }
            value += c;
        }
        return Expect(quote);
    }
    void SkipLine()
    {
        std::size_t end = Text.find('\n', Pos);
        Pos = end == std::string::npos ? Text.size() : end + 1;
    }

private:
    void SkipBlanksAndComments()
    {
        while (Pos < Text.size()) {
            if (std::isspace(static_cast<unsigned char>(Text[Pos]))) {
                ++Pos;
            } else if (Text.compare(Pos, 2, "//") == 0 || Text[Pos] == '#') {
                SkipLine();
            } else if (Text.compare(Pos, 2, "/*") == 0) {
                std::size_t end = Text.find("*/", Pos + 2);
                Pos = end == std::string::npos ? Text.size() : end + 2;
            } else {
                break;
            }
        }
    }

    const std::string& Text;
    std::size_t Pos = 0;
};

} // namespace

TMozillaPrefs::TMozillaPrefs(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    TPrefsScanner scanner(text);
    while (!scanner.AtEnd()) {
        std::string function = scanner.Word();
        std::string name;
        TPref pref;
        bool parsed = (function == "user_pref" || function == "pref") && scanner.Expect('(') &&
                      scanner.String(name) && scanner.Expect(',');
        if (parsed) {
            pref.IsString = scanner.AtQuote();
            // A value that is not quoted must be a non-empty word; the literal is kept as written
            // and only interpreted when it is read.
            parsed = pref.IsString ? scanner.String(pref.Value) : !(pref.Value = scanner.Word()).empty();
        }
        // Only a full statement ending in ");" is stored, and a later one for the same name
        // replaces the earlier one; anything else skips to the next line.
        if (parsed && scanner.Expect(')') && scanner.Expect(';'))
            Prefs[name] = pref;
        else
            scanner.SkipLine();
    }
}

std::string TMozillaPrefs::Text(const std::string& name, const std::string& fallback) const
{
    auto it = Prefs.find(name);
    // Converted from UTF-8 on every call; a preference that exists but is not a string still gives
    // fallback.
    return it != Prefs.end() && it->second.IsString ? Utf8ToCodePage(it->second.Value) : fallback;
}

std::int32_t TMozillaPrefs::Integer(const std::string& name, std::int32_t fallback) const
{
    auto it = Prefs.find(name);
    if (it == Prefs.end() || it->second.IsString)
        return fallback;
    const std::string& literal = it->second.Value;
    std::int32_t value = 0;
    auto [end, error] = std::from_chars(literal.data(), literal.data() + literal.size(), value);
    // The whole literal must be a decimal int32: "true", "12px", "+5" or 3000000000 all give
    // fallback.
    return error == std::errc() && end == literal.data() + literal.size() ? value : fallback;
}
