/*
 * Reads and writes the program's INI settings file through SimpleIni. Typed getters and setters
 * are generated from the X-macro list in app/settings_keys.h, and a table of the same keys serves
 * access by name. Every write reloads the file, changes one key and saves the whole file through a
 * temporary file renamed over it, so several live TSettings objects do not undo each other's
 * changes. Password keys hold hex of scrambled bytes, or an empty value plus an InKeyring marker
 * when the password store keeps them in the keyring. LoadPasswordSettings sets the scramble key
 * and password place that these use.
 */
#include "app/settings.h"

#include "app/app_info.h"
#include "app/password_store.h"
#include "app/utilities.h"
#include "platform/autostart.h"

#include <SimpleIni.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

// Derived from CSimpleIniA only so the header can forward-declare TIniData without including
// SimpleIni.
struct TIniData : CSimpleIniA {};

namespace {

// Section and version that the constructor writes into a file lacking the FileInfo section.
constexpr char kFileInfoSection[] = "FileInfo";
constexpr char kSettingsFileVersion[] = "1.0";

// What the system starts: the desktop program, which sits beside either host.
std::string DesktopProgramPath()
{
    return AppInfo().ExeFolder + "quorvix";
}

// Only a whole decimal text that fits an int passes (strtol also skips leading white space).
// Trailing characters, overflow or empty text fail and leave value unchanged.
bool ParseInt(const std::string& text, int& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || v < INT_MIN || v > INT_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

// from_chars must consume the whole text, and it accepts no leading '+' or white space.
bool ParseFloat(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// to_chars without a precision gives the shortest text that reads back as the same double.
std::string FloatText(double value)
{
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

// Any integer text counts, nonzero being true, besides the lower-case words true/on and false/off;
// value stays untouched on failure.
bool ParseBool(const std::string& text, bool& value)
{
    int i;
    if (ParseInt(text, i)) {
        value = i != 0;
        return true;
    }
    if (text == "true" || text == "on") {
        value = true;
        return true;
    }
    if (text == "false" || text == "off") {
        value = false;
        return true;
    }
    return false;
}

// Accepts h:m or h:m:s, e.g. "7:05" gives 7:05:00. A character after the seconds makes sscanf
// return 4 and the parse fails. TryEncodeTime decides whether the fields form a time.
bool ParseTime(const std::string& text, TDateTime& value)
{
    int h = 0, m = 0, s = 0;
    char tail = 0;
    int n = std::sscanf(text.c_str(), "%d:%d:%d%c", &h, &m, &s, &tail);
    if (n == 2)
        s = 0;
    else if (n != 3)
        return false;
    return TryEncodeTime(h, m, s, 0, value);
}

// kEmptyDate is written as empty text, which FromText reads back as kEmptyDate.
std::string TimeOrEmpty(TDateTime value)
{
    return value == kEmptyDate ? std::string() : TimeText(value);
}

// Two upper-case hex digits per byte, zero bytes included, e.g. bytes 0x3A 0x00 give "3A00".
std::string HexOf(const std::string& bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// -1 for a non-hex character, which ends decoding in ReadScrambled.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string ComplaintsFolder()
{
    return AppInfo().Folder + kComplaintsFolder;
}

// Decides the text form for access by name: Time and Float share the double overloads, and Text,
// Scrambled and TemplatePath share std::string.
enum class TKeyType { Bool, Int, Float, Time, Text, Scrambled, TemplatePath };

// Text forms for access by name.
std::string ToText(bool v) { return v ? "1" : "0"; }
std::string ToText(int v) { return std::to_string(v); }
std::string ToText(const std::string& v) { return v; }

bool FromText(TKeyType type, const std::string& text, bool& v)
{
    (void)type;
    return ParseBool(text, v);
}
bool FromText(TKeyType type, const std::string& text, int& v)
{
    (void)type;
    return ParseInt(text, v);
}
// Scrambled values are exempt because they reach the file as hex, so a password may hold line
// breaks.
bool FromText(TKeyType type, const std::string& text, std::string& v)
{
    // A line break would end the value and start keys of its own in the file.
    if (type != TKeyType::Scrambled && text.find_first_of("\r\n") != std::string::npos)
        return false;
    v = text;
    return true;
}
// A Time key reads empty text as kEmptyDate, the same form ToText prints for it.
bool FromText(TKeyType type, const std::string& text, double& v)
{
    if (type == TKeyType::Time) {
        if (text.empty()) {
            v = kEmptyDate;
            return true;
        }
        return ParseTime(text, v);
    }
    return ParseFloat(text, v);
}
std::string ToText(TKeyType type, double v)
{
    return type == TKeyType::Time ? TimeOrEmpty(v) : FloatText(v);
}
// For bool, int and string values the key type does not change the text form.
template <typename T>
std::string ToText(TKeyType, const T& v)
{
    return ToText(v);
}

// One entry of the name table. A Family key takes an index appended to Name, a ReadOnly key has no
// Set, and Set returns false when the text does not parse.
struct TKeyInfo {
    const char* Name;
    TKeyType Type;
    bool Family;
    bool ReadOnly;
    std::function<std::string(const TSettings&, int)> Get;
    std::function<bool(TSettings&, int, const std::string&)> Set;
};

// Built once from the same settings_keys.h list the class uses; each macro expands to one
// brace-initialised entry whose lambdas call the generated getter and setter.
const std::vector<TKeyInfo>& Keys()
{
#define QX_KEY(type, section, name, def)                                                        \
    {#name, TKeyType::type, false, false,                                                      \
     [](const TSettings& s, int) { return ToText(TKeyType::type, s.name()); },                 \
     [](TSettings& s, int, const std::string& t) {                                             \
         QX_TYPE_##type v{};                                                                   \
         if (!FromText(TKeyType::type, t, v))                                                  \
             return false;                                                                     \
         s.Set##name(v);                                                                       \
         return true;                                                                          \
     }},
#define QX_READ_ONLY_KEY(type, section, name, def)                                              \
    {#name, TKeyType::type, false, true,                                                       \
     [](const TSettings& s, int) { return ToText(TKeyType::type, s.name()); }, nullptr},
#define QX_FAMILY(type, section, name, def)                                                     \
    {#name, TKeyType::type, true, false,                                                       \
     [](const TSettings& s, int n) { return ToText(TKeyType::type, s.name(n)); },              \
     [](TSettings& s, int n, const std::string& t) {                                           \
         QX_TYPE_##type v{};                                                                   \
         if (!FromText(TKeyType::type, t, v))                                                  \
             return false;                                                                     \
         s.Set##name(n, v);                                                                    \
         return true;                                                                          \
     }},
    // StartWithSystem is appended by hand because it is kept in autostart entries; its setter
    // takes any text ParseBool accepts.
    static const std::vector<TKeyInfo> keys = {
#include "app/settings_keys.h"
        {"StartWithSystem", TKeyType::Bool, false, false,
         [](const TSettings& s, int) { return ToText(s.StartWithSystem()); },
         [](TSettings& s, int, const std::string& t) {
             bool v;
             if (!ParseBool(t, v))
                 return false;
             s.SetStartWithSystem(v);
             return true;
         }},
    };
#undef QX_KEY
#undef QX_READ_ONLY_KEY
#undef QX_FAMILY
    return keys;
}

} // namespace

// SetSpaces(false) saves key=value without blanks, and SetMultiKey(false) keeps one value per key.
// A missing file leaves the data empty, and the Version write then creates it.
TSettings::TSettings() : FileName(SettingsFilePath()), Ini(std::make_unique<TIniData>())
{
    Ini->SetUnicode(false);
    Ini->SetSpaces(false);
    Ini->SetMultiKey(false);
    Ini->LoadFile(FileName.c_str());
    // GetSectionSize is negative only when the section is absent; an existing but empty FileInfo
    // section is left as it is.
    if (Ini->GetSectionSize(kFileInfoSection) < 0)
        Write(kFileInfoSection, "Version", kSettingsFileVersion);
}

TSettings::~TSettings() = default;

// A missing key reads as empty text; Exists tells it apart from an existing empty value.
std::string TSettings::Read(const char* section, const std::string& key) const
{
    const char* v = Ini->GetValue(section, key.c_str(), nullptr);
    return v ? std::string(v) : std::string();
}

bool TSettings::Exists(const char* section, const std::string& key) const
{
    return Ini->GetValue(section, key.c_str(), nullptr) != nullptr;
}

void TSettings::Write(const char* section, const std::string& key, const std::string& value)
{
    // Each write costs a reload and a full save of the file.
    Reload();
    Ini->SetValue(section, key.c_str(), value.c_str());
    Save();
}

void TSettings::Delete(const char* section, const std::string& key)
{
    Reload();
    // The third argument also removes the section when this was its last key; nothing is saved
    // when the key was absent.
    if (Ini->Delete(section, key.c_str(), true))
        Save();
}

void TSettings::Reload()
{
    // Every write changes one key of the file as it is now, so that writes through
    // another live object are not lost.
    Ini->Reset();
    Ini->LoadFile(FileName.c_str());
}

// Writes the whole file to FileName + ".new" and renames it over FileName, so the file is replaced
// in one step. After a failed write or close the temporary file is removed and the old file stays.
void TSettings::Save()
{
    // The file may hold scrambled passwords: create it readable by its owner only.
    int fd = open(FileName.c_str(), O_WRONLY | O_CREAT, 0600);
    // If the file cannot be created or opened for writing, the save stops before any temporary
    // file exists.
    if (fd < 0)
        return;
    close(fd);
    std::string data;
    if (Ini->Save(data) < 0)
        return;
    std::string tmp = FileName + ".new";
    fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return;
    // A short write counts as failure; close is checked as well, since it can also report a write
    // error.
    bool ok = write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
    ok = (close(fd) == 0) && ok;
    if (ok)
        std::rename(tmp.c_str(), FileName.c_str());
    else
        std::remove(tmp.c_str());
}

// Only integer text counts here: any nonzero value is true, and other text falls back to def.
bool TSettings::ReadBool(const char* section, const std::string& key, bool def) const
{
    int v;
    return Exists(section, key) && ParseInt(Read(section, key), v) ? v != 0 : def;
}

int TSettings::ReadInt(const char* section, const std::string& key, int def) const
{
    int v;
    return Exists(section, key) && ParseInt(Read(section, key), v) ? v : def;
}

double TSettings::ReadFloat(const char* section, const std::string& key, double def) const
{
    double v;
    return Exists(section, key) && ParseFloat(Read(section, key), v) ? v : def;
}

TDateTime TSettings::ReadTime(const char* section, const std::string& key, TDateTime def) const
{
    TDateTime v;
    return Exists(section, key) && ParseTime(Read(section, key), v) ? v : def;
}

// An existing empty value is returned as empty, not as def.
std::string TSettings::ReadText(const char* section, const std::string& key, const std::string& def) const
{
    return Exists(section, key) ? Read(section, key) : def;
}

namespace {

// A password setting kept in the desktop keyring is written empty, with this key beside
// it set to 1.
std::string KeyringMarkerKey(const std::string& key)
{
    return key + "InKeyring";
}

std::string KeyringItem(const std::string& key)
{
    return "setting/" + key;
}

} // namespace

// Only the exact text "1" marks a key; a missing marker reads as empty.
bool TSettings::InKeyring(const char* section, const std::string& key) const
{
    return Read(section, KeyringMarkerKey(key)) == "1";
}

std::string TSettings::ReadScrambled(const char* section, const std::string& key, const std::string& def) const
{
    // A marked key never falls back to def: a keyring that cannot give the password yields empty
    // text.
    if (InKeyring(section, key))
        return PasswordFromKeyring(KeyringItem(key)).value_or(std::string());
    if (!Exists(section, key))
        return def;
    std::string hex = Read(section, key);
    std::string bytes;
    // Decodes pairs of hex digits until a non-hex character; an odd final digit is ignored.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0)
            break;
        bytes += static_cast<char>(hi * 16 + lo);
    }
    if (bytes.empty())
        return std::string();
    // The last decoded byte is the zero terminator that WriteScrambled stores. Overwriting it
    // keeps UnscrambleText's strlen inside the buffer, and a value of a single byte therefore
    // decodes as empty.
    bytes.back() = '\0';
    UnscrambleText(bytes.data(), ::ScrambleKey(), -1);
    // c_str() cuts at the first zero byte, which is the terminator, as scrambling keeps nonzero
    // bytes nonzero.
    return std::string(bytes.c_str());
}

std::string TSettings::ReadTemplatePath(const char* section, const std::string& key, const std::string& def) const
{
    std::string path = ReadText(section, key, def);
    // A bare file name such as "Reply.txt" is taken relative to the complaints folder; a value
    // containing any '/' is used as given.
    if (!path.empty() && path.find('/') == std::string::npos)
        return ComplaintsFolder() + path;
    return path;
}

void TSettings::WriteBool(const char* section, const std::string& key, bool value)
{
    Write(section, key, value ? "1" : "0");
}

void TSettings::WriteInt(const char* section, const std::string& key, int value)
{
    Write(section, key, std::to_string(value));
}

void TSettings::WriteFloat(const char* section, const std::string& key, double value)
{
    Write(section, key, FloatText(value));
}

void TSettings::WriteTime(const char* section, const std::string& key, TDateTime value)
{
    // The empty date is no time of day: it ends a SpecifiedTime list.
    if (value == kEmptyDate)
        Delete(section, key);
    else
        Write(section, key, TimeText(value));
}

void TSettings::WriteText(const char* section, const std::string& key, const std::string& value)
{
    Write(section, key, value);
}

void TSettings::WriteScrambled(const char* section, const std::string& key, const std::string& value)
{
    std::string text(value.c_str()); // up to a zero byte, as the stored form ends there
    // Read as empty from a keyring that does not answer: it stays there.
    if (text.empty() && InKeyring(section, key) && KeyringMissing())
        return;
    // Read before the keyring call, because the marker decides below whether a keyring item must
    // be forgotten.
    const bool wasInKeyring = InKeyring(section, key);
    const bool inKeyring = KeepPasswordInKeyring(KeyringItem(key), text);
    Reload(); // the first password kept may have noted its notice in the file
    if (inKeyring) {
        // Two writes, each a reload and a save: the value is emptied first, then the marker is
        // set.
        Write(section, key, "");
        Write(section, KeyringMarkerKey(key), "1");
        return;
    }
    // The password moves from the keyring into the file: the marker goes first, then the keyring
    // item.
    if (wasInKeyring) {
        Delete(section, KeyringMarkerKey(key));
        ForgetKeyringPassword(KeyringItem(key));
    }
    // An empty password leaves no key, so reading it gives the key's default.
    if (text.empty()) {
        Delete(section, key);
        return;
    }
    // Scrambling only text.size() bytes keeps the appended zero at the end, so the hex ends in
    // "00"; a three-character password gives eight hex digits.
    std::string bytes = text + '\0';
    ScrambleText(bytes.data(), ::ScrambleKey(), static_cast<int>(text.size()));
    Write(section, key, HexOf(bytes));
}

void TSettings::WriteTemplatePath(const char* section, const std::string& key, const std::string& value)
{
    std::string folder = ComplaintsFolder();
    std::size_t slash = value.rfind('/');
    // Stored as a bare name only when the folder part, up to and including the last '/', is
    // exactly the complaints folder, the inverse of ReadTemplatePath; paths in its subfolders are
    // kept whole.
    if (slash != std::string::npos && value.compare(0, slash + 1, folder) == 0 && slash + 1 == folder.size())
        Write(section, key, value.substr(slash + 1));
    else
        Write(section, key, value);
}

// Each key becomes a getter calling Read<type> and a setter calling Write<type> with its section,
// name and default. A family's file key is the name plus the index, e.g. SpecifiedTime with n = 2
// uses SpecifiedTime2.
#define QX_KEY(type, section, name, def)                                             \
    QX_TYPE_##type TSettings::name() const { return Read##type(section, #name, def); } \
    void TSettings::Set##name(const QX_TYPE_##type& value) { Write##type(section, #name, value); }
#define QX_READ_ONLY_KEY(type, section, name, def) \
    QX_TYPE_##type TSettings::name() const { return Read##type(section, #name, def); }
#define QX_FAMILY(type, section, name, def)                                     \
    QX_TYPE_##type TSettings::name(int n) const                                 \
    {                                                                           \
        return Read##type(section, #name + std::to_string(n), def);            \
    }                                                                           \
    void TSettings::Set##name(int n, const QX_TYPE_##type& value)               \
    {                                                                           \
        Write##type(section, #name + std::to_string(n), value);                \
    }
#include "app/settings_keys.h"
#undef QX_KEY
#undef QX_READ_ONLY_KEY
#undef QX_FAMILY

// Indexes start at 1, and the list ends at the first index that reads as kEmptyDate, so any entry
// after a gap is not returned.
std::vector<TDateTime> TSettings::SpecifiedTimes() const
{
    std::vector<TDateTime> times;
    for (int n = 1;; ++n) {
        TDateTime t = SpecifiedTime(n);
        if (t == kEmptyDate)
            break;
        times.push_back(t);
    }
    return times;
}

bool TSettings::StartWithSystem() const
{
    // Asks the platform autostart code each time; nothing about it is read from or written to the
    // settings file.
    return AutostartEnabled(AppInfo().ProductName, DesktopProgramPath(), AppInfo().Folder);
}

void TSettings::SetStartWithSystem(bool on)
{
    SetAutostart(AppInfo().ProductName, DesktopProgramPath(), AppInfo().Folder, on);
}

// Linear search of Keys() by exact, case-sensitive name; n reaches Get but only family keys use
// it.
bool TSettings::GetByName(const std::string& name, int n, bool hasN, std::string& value, std::string& error) const
{
    for (const auto& k : Keys()) {
        if (name != k.Name)
            continue;
        if (k.Family != hasN) {
            error = k.Family ? name + " needs an index" : name + " takes no index";
            return false;
        }
        value = k.Get(*this, n);
        return true;
    }
    error = "unknown setting " + name;
    return false;
}

bool TSettings::IsPasswordKey(const std::string& name)
{
    // Unknown names give false.
    for (const auto& k : Keys())
        if (name == k.Name)
            return k.Type == TKeyType::Scrambled;
    return false;
}

bool TSettings::SetByName(const std::string& name, int n, bool hasN, const std::string& value, std::string& error)
{
    for (const auto& k : Keys()) {
        if (name != k.Name)
            continue;
        // Read-only is checked before the index, so a read-only key reports that whatever hasN is.
        if (k.ReadOnly) {
            error = name + " is read only";
            return false;
        }
        if (k.Family != hasN) {
            error = k.Family ? name + " needs an index" : name + " takes no index";
            return false;
        }
        // Set fails only when the text does not parse for the key's type; a bool accepts
        // true/on/false/off or any integer, but a file key stores it as 1 or 0.
        if (!k.Set(*this, n, value)) {
            error = "invalid value for " + name; // the value may span lines
            return false;
        }
        return true;
    }
    error = "unknown setting " + name;
    return false;
}

void LoadPasswordSettings()
{
    // Only reads: a TSettings would write the FileInfo section, and a start refused by
    // the single-instance lock must leave the home untouched.
    CSimpleIniA ini;
    ini.SetUnicode(false);
    ini.LoadFile(SettingsFilePath().c_str());
    // An absent or non-integer ScrambleKey gives the built-in key; both branches set the key, so
    // an earlier one is never kept.
    int key = kBuiltInScrambleKey;
    if (const char* text = ini.GetValue("Service", "ScrambleKey", nullptr); text && ParseInt(text, key))
        SetScrambleKey(key);
    else
        SetScrambleKey(kBuiltInScrambleKey);
    // PasswordsInKeyring defaults to true, and text that ParseBool rejects leaves it true.
    bool keyring = true;
    if (const char* text = ini.GetValue("General", "PasswordsInKeyring", nullptr))
        ParseBool(text, keyring);
    DecidePasswordPlace(keyring);
}
