/*
 * Loads a .reg export into an in-memory tree of keys for read-only look-ups. The constructor finds
 * the encoding by byte-order mark or header, turns the whole file into UTF-8 and hands it to
 * Parse. Parse walks the lines and builds Keys through OpenSection and DeleteSection, filling
 * values with ParseValueData. Every key lives in one ordered map under a flattened, lowered path,
 * so a key and all its descendants sit next to each other, which SubKeyNames and DeleteSection
 * rely on.
 */
#include "platform/registry.h"

#include "platform/codec.h"
#include "platform/mbcs.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

const char kVersion5Header[] = "Windows Registry Editor Version 5.00";
const char kVersion4Header[] = "REGEDIT4";

const std::pair<const char*, TRegistryRoot> kRoots[] = {
    {"HKEY_CLASSES_ROOT", TRegistryRoot::ClassesRoot},   {"HKEY_CURRENT_USER", TRegistryRoot::CurrentUser},
    {"HKEY_LOCAL_MACHINE", TRegistryRoot::LocalMachine}, {"HKEY_USERS", TRegistryRoot::Users},
    {"HKEY_CURRENT_CONFIG", TRegistryRoot::CurrentConfig}};

// Strips spaces and tabs at both ends: "  ab \t" becomes "ab", and an all-blank text becomes
// empty.
std::string Trim(const std::string& text)
{
    std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return std::string();
    return text.substr(begin, text.find_last_not_of(" \t") + 1 - begin);
}

bool StartsWith(const std::string& text, const std::string& part)
{
    return text.compare(0, part.size(), part) == 0;
}

// A quoted text starting at text[pos] ('"'), with \\ and \" escaped; pos ends after
// the closing quote. False when the quote is not closed.
bool ReadQuoted(const std::string& text, std::size_t& pos, std::string& result)
{
    result.clear();
    // A backslash takes the following character literally, so "a\"b"= gives a"b with pos on the
    // '='; a backslash that is the last character is kept as it is.
    for (std::size_t i = pos + 1; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            result += text[++i];
        } else if (text[i] == '"') {
            pos = i + 1;
            return true;
        } else {
            result += text[i];
        }
    }
    return false;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Up to eight hex digits, nothing else.
bool ParseHexNumber(const std::string& text, std::uint32_t& value)
{
    // At most eight digits, so value cannot overflow 32 bits; "ffffffff" gives 4294967295.
    if (text.empty() || text.size() > 8)
        return false;
    value = 0;
    for (char c : text) {
        int d = HexDigit(c);
        if (d < 0)
            return false;
        value = value * 16 + static_cast<std::uint32_t>(d);
    }
    return true;
}

// "01,ab, 00" to bytes; an empty list is no bytes.
bool ParseHexBytes(const std::string& text, std::string& bytes)
{
    bytes.clear();
    if (Trim(text).empty())
        return true;
    std::stringstream list(text);
    std::string item;
    // Each item must be exactly two hex digits after trimming, so "1" or "01,,02" fail; a trailing
    // comma yields no extra item, since getline then extracts nothing and stops.
    while (std::getline(list, item, ',')) {
        item = Trim(item);
        if (item.size() != 2 || HexDigit(item[0]) < 0 || HexDigit(item[1]) < 0)
            return false;
        bytes += static_cast<char>(HexDigit(item[0]) * 16 + HexDigit(item[1]));
    }
    return true;
}

// String data given as bytes: UTF-16LE in version 5 files, code page in REGEDIT4 ones;
// it ends at the first NUL.
std::string TextOfData(const std::string& data, bool unicodeData)
{
    if (!unicodeData)
        return data.substr(0, data.find('\0'));
    // UTF-16 text ends at the first aligned pair of zero bytes, and an odd last byte is dropped;
    // 41 00 42 00 00 00 gives "AB".
    std::size_t units = data.size() / 2;
    std::size_t end = 0;
    while (end < units && (data[2 * end] != '\0' || data[2 * end + 1] != '\0'))
        ++end;
    return CharsetToCodePage(data.substr(0, 2 * end), "UTF-16LE");
}

// The value part after '='; false when it is not in a form the format knows.
bool ParseValueData(const std::string& data, bool unicodeData, TRegistryValue& value)
{
    if (!data.empty() && data[0] == '"') {
        std::size_t pos = 0;
        std::string text;
        if (!ReadQuoted(data, pos, text))
            return false;
        value.Type = kRegString;
        value.Text = Utf8ToCodePage(text);
        return true;
    }
    // "dword:0000001f" gives Number 31; a failed parse leaves Type set, but Parse then discards
    // the whole value.
    if (StartsWith(data, "dword:")) {
        value.Type = kRegDWord;
        return ParseHexNumber(data.substr(6), value.Number);
    }
    if (!StartsWith(data, "hex"))
        return false;
    std::size_t colon = data.find(':');
    if (colon == std::string::npos)
        return false;
    // The text between "hex" and the colon: empty for plain binary, otherwise a type number in hex
    // inside parentheses, so "hex(2):" gives kRegExpandString and "hex(b):" gives type 11.
    std::string kind = data.substr(3, colon - 3);
    value.Type = kRegBinary;
    if (!kind.empty() &&
        (kind.size() < 3 || kind.front() != '(' || kind.back() != ')' ||
         !ParseHexNumber(kind.substr(1, kind.size() - 2), value.Type)))
        return false;
    std::string bytes;
    if (!ParseHexBytes(data.substr(colon + 1), bytes))
        return false;
    if (value.Type == kRegString || value.Type == kRegExpandString) {
        value.Text = TextOfData(bytes, unicodeData);
    } else if (value.Type == kRegDWord) {
        if (bytes.size() != 4)
            return false;
        // DWORD bytes are little-endian, built from the last byte onto the zero Number of a fresh
        // value: 1f 00 00 00 yields 31.
        for (int i = 3; i >= 0; --i)
            value.Number = value.Number * 256 + static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
    } else {
        value.Data = bytes;
    }
    return true;
}

} // namespace

bool TRegistryValue::ReadString(std::string& text) const
{
    if (Type != kRegString && Type != kRegExpandString)
        return false;
    text = Text;
    return true;
}

bool TRegistryValue::ReadInteger(std::int32_t& number) const
{
    if (Type != kRegDWord)
        return false;
    // Values above 0x7fffffff come out negative; ffffffff reads as -1.
    number = static_cast<std::int32_t>(Number);
    return true;
}

TRegistry::TRegistry(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        return;
    std::ostringstream all;
    all << in.rdbuf();
    std::string bytes = all.str();
    std::string utf8;
    // The UTF-16 case reaches UTF-8 by way of the code page, and a file with neither mark nor
    // REGEDIT4 header is taken as UTF-8 already.
    if (StartsWith(bytes, "\xFF\xFE"))
        utf8 = CodePageToUtf8(CharsetToCodePage(std::string_view(bytes).substr(2), "UTF-16LE"));
    else if (StartsWith(bytes, "\xEF\xBB\xBF"))
        utf8 = bytes.substr(3);
    else if (StartsWith(bytes, kVersion4Header))
        utf8 = CodePageToUtf8(bytes);
    else
        utf8 = bytes;
    std::string header = Trim(utf8.substr(0, utf8.find_first_of("\r\n")));
    // Any other first line leaves the registry empty, with Loaded false.
    if (header == kVersion5Header)
        Parse(utf8, true);
    else if (header == kVersion4Header)
        Parse(utf8, false);
}

std::string TRegistry::Index(TRegistryRoot root, const std::string& utf8Key)
{
    // Only ASCII letters are lowered, so other characters still compare by exact bytes;
    // CurrentUser with "Software\Foo" gives "1:software\foo", and the root itself is "1:".
    std::string index = std::to_string(static_cast<int>(root)) + ":" + utf8Key;
    for (char& c : index)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return index;
}

bool TRegistry::SplitPath(const std::string& path, TRegistryRoot& root, std::string& key)
{
    std::string rootName = path.substr(0, path.find('\\'));
    auto known = std::find_if(std::begin(kRoots), std::end(kRoots),
                              [&](const auto& r) { return AnsiSameText(r.first, rootName); });
    if (known == std::end(kRoots))
        return false;
    root = known->second;
    // "HKEY_CURRENT_USER\Software\" gives CurrentUser and "Software"; a bare root name gives an
    // empty key.
    key = rootName.size() < path.size() ? path.substr(rootName.size() + 1) : std::string();
    while (!key.empty() && key.back() == '\\')
        key.pop_back();
    return true;
}

TRegistry::TKey* TRegistry::OpenSection(const std::string& path)
{
    TRegistryRoot root;
    std::string rest;
    if (!SplitPath(path, root, rest))
        return nullptr;
    // The parents exist as soon as a key below them does.
    TKey* key = &Keys[Index(root, "")];
    // "HKEY_LOCAL_MACHINE\A\B" touches "2:", "2:a" and "2:a\b", naming the last two "A" and "B";
    // the root entry keeps an empty Name. The returned pointer stays valid through later
    // insertions, since map elements do not move.
    for (std::size_t begin = 0; !rest.empty();) {
        std::size_t end = rest.find('\\', begin);
        key = &Keys[Index(root, rest.substr(0, end))];
        // A key keeps the spelling it was first written with.
        if (key->Name.empty())
            key->Name = Utf8ToCodePage(rest.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos)
            break;
        begin = end + 1;
    }
    return key;
}

void TRegistry::DeleteSection(const std::string& path)
{
    TRegistryRoot root;
    std::string rest;
    // A root alone is never deleted.
    if (!SplitPath(path, root, rest) || rest.empty())
        return;
    std::string index = Index(root, rest);
    // Entries sharing the prefix are contiguous in the map; the check on the next character
    // removes "1:soft\x" with "1:soft" but spares "1:software". Parents stay.
    for (auto it = Keys.lower_bound(index); it != Keys.end() && StartsWith(it->first, index);) {
        if (it->first.size() == index.size() || it->first[index.size()] == '\\')
            it = Keys.erase(it);
        else
            ++it;
    }
}

void TRegistry::Parse(const std::string& utf8, bool unicodeData)
{
    std::vector<std::string> lines;
    std::stringstream stream(utf8);
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    TKey* current = nullptr;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string line = Trim(lines[i]);
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            std::size_t close = line.rfind(']');
            // A section line without ']' gives an empty path, so its values are ignored until the
            // next section.
            std::string path = close == std::string::npos ? std::string() : line.substr(1, close - 1);
            current = nullptr;
            if (!path.empty() && path[0] == '-')
                DeleteSection(path.substr(1));
            else if (!path.empty())
                current = OpenSection(path);
            continue;
        }
        std::string name;
        std::size_t pos = 0;
        if (line[0] == '@')
            pos = 1;
        else if (line[0] != '"' || !ReadQuoted(line, pos, name))
            continue;
        // The '=' must follow the name directly; anything else drops the line.
        if (pos >= line.size() || line[pos] != '=')
            continue;
        std::string data = Trim(line.substr(pos + 1));
        // Hex data goes on over lines that end with a backslash.
        while (StartsWith(data, "hex") && !data.empty() && data.back() == '\\' && i + 1 < lines.size()) {
            data.pop_back();
            data += Trim(lines[++i]);
        }
        if (!current)
            continue;
        name = Utf8ToCodePage(name);
        auto& values = current->Values;
        // Matching uses the code-page name without regard to case, so a later line differing only
        // in case replaces the earlier value in place, keeping its position and first spelling.
        auto same = std::find_if(values.begin(), values.end(), [&](const auto& v) { return AnsiSameText(v.first, name); });
        if (data == "-") {
            if (same != values.end())
                values.erase(same);
            continue;
        }
        TRegistryValue value;
        // Data in an unknown form is skipped, leaving any earlier value of that name untouched.
        if (!ParseValueData(data, unicodeData, value))
            continue;
        if (same != values.end())
            same->second = value;
        else
            values.emplace_back(name, value);
    }
    // Set even when the file held no sections.
    LoadedFlag = true;
}

bool TRegistry::KeyExists(TRegistryRoot root, const std::string& key) const
{
    // The key comes in the code page and is turned back to UTF-8 to match the index; a root exists
    // once any section under it was read.
    return Keys.count(Index(root, CodePageToUtf8(key))) > 0;
}

std::vector<std::string> TRegistry::SubKeyNames(TRegistryRoot root, const std::string& key) const
{
    std::vector<std::string> names;
    if (!KeyExists(root, key))
        return names;
    std::string prefix = Index(root, CodePageToUtf8(key));
    // Children of a root have no leading backslash, so for CurrentUser the prefix is just "1:".
    if (!key.empty())
        prefix += '\\';
    // For key "A" with entries "1:a\b", "1:a\b\c" and "1:ab", only "B" is taken: the prefix "1:a\"
    // excludes "1:ab", and the second backslash excludes the grandchild.
    for (auto it = Keys.lower_bound(prefix); it != Keys.end() && StartsWith(it->first, prefix); ++it)
        if (it->first.size() > prefix.size() && it->first.find('\\', prefix.size()) == std::string::npos)
            names.push_back(it->second.Name);
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return AnsiUpperCase(a) < AnsiUpperCase(b); });
    return names;
}

const TRegistryValue* TRegistry::FindValue(TRegistryRoot root, const std::string& key, const std::string& name) const
{
    auto it = Keys.find(Index(root, CodePageToUtf8(key)));
    if (it == Keys.end())
        return nullptr;
    // The pointer refers into the key's value list, which no public method changes, so it lasts as
    // long as the registry.
    for (const auto& [valueName, value] : it->second.Values)
        if (AnsiSameText(valueName, name))
            return &value;
    return nullptr;
}
