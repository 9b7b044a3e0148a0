#pragma once
#include "app/date_time.h"
#include "app/global_names.h"
#include "app/scrambler.h"

#include <memory>
#include <string>
#include <vector>

struct TIniData;

// Typed access to the settings file Data/Quorvix.ini. Created for one use: every
// getter reads what the file held when the object was made (or at its last write),
// every setter writes the file at once. Missing or unreadable values give their defaults.
class TSettings {
public:
    TSettings();
    ~TSettings();
    TSettings(const TSettings&) = delete;
    TSettings& operator=(const TSettings&) = delete;

#define QX_TYPE_Bool bool
#define QX_TYPE_Int int
#define QX_TYPE_Float double
#define QX_TYPE_Time TDateTime
#define QX_TYPE_Text std::string
#define QX_TYPE_Scrambled std::string
#define QX_TYPE_TemplatePath std::string
#define QX_KEY(type, section, name, def) \
    QX_TYPE_##type name() const;         \
    void Set##name(const QX_TYPE_##type& value);
#define QX_READ_ONLY_KEY(type, section, name, def) QX_TYPE_##type name() const;
#define QX_FAMILY(type, section, name, def) \
    QX_TYPE_##type name(int n) const;       \
    void Set##name(int n, const QX_TYPE_##type& value);
#include "app/settings_keys.h"
#undef QX_KEY
#undef QX_READ_ONLY_KEY
#undef QX_FAMILY

    // The check times of day, up to the first missing SpecifiedTime key.
    std::vector<TDateTime> SpecifiedTimes() const;

    // Start with the system: kept outside the file, in the desktop's autostart entries.
    bool StartWithSystem() const;
    void SetStartWithSystem(bool on);

    // Access by key name for the command line: name is a key or a family (with n).
    // Values are texts in the forms the file uses (bool 1/0); scrambled texts plain.
    // False with a reason when the key is unknown or the value has the wrong type.
    bool GetByName(const std::string& name, int n, bool hasN, std::string& value, std::string& error) const;
    bool SetByName(const std::string& name, int n, bool hasN, const std::string& value, std::string& error);
    // A key that holds a password (stored scrambled).
    static bool IsPasswordKey(const std::string& name);
    // The password key is marked as kept in the desktop keyring.
    bool InKeyring(const char* section, const std::string& key) const;

private:
    std::string Read(const char* section, const std::string& key) const;
    bool Exists(const char* section, const std::string& key) const;
    void Write(const char* section, const std::string& key, const std::string& value);
    void Delete(const char* section, const std::string& key);
    void Reload();
    void Save();

    bool ReadBool(const char* section, const std::string& key, bool def) const;
    int ReadInt(const char* section, const std::string& key, int def) const;
    double ReadFloat(const char* section, const std::string& key, double def) const;
    TDateTime ReadTime(const char* section, const std::string& key, TDateTime def) const;
    std::string ReadText(const char* section, const std::string& key, const std::string& def) const;
    // Password keys: scrambled in the file, or kept in the desktop keyring (see
    // app/password_store.h), the key then empty with <key>InKeyring=1 beside it.
    std::string ReadScrambled(const char* section, const std::string& key, const std::string& def) const;
    std::string ReadTemplatePath(const char* section, const std::string& key, const std::string& def) const;
    void WriteBool(const char* section, const std::string& key, bool value);
    void WriteInt(const char* section, const std::string& key, int value);
    void WriteFloat(const char* section, const std::string& key, double value);
    void WriteTime(const char* section, const std::string& key, TDateTime value);
    void WriteText(const char* section, const std::string& key, const std::string& value);
    void WriteScrambled(const char* section, const std::string& key, const std::string& value);
    void WriteTemplatePath(const char* section, const std::string& key, const std::string& value);

    std::string FileName;
    std::unique_ptr<TIniData> Ini;
};

// Reads the ScrambleKey setting into the scrambler and decides where passwords live
// (PasswordsInKeyring, app/password_store.h); runs once when the home is set.
void LoadPasswordSettings();
