#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The registry, read from a file in the .reg export format: "Windows Registry Editor
// Version 5.00" (UTF-16LE with its byte-order mark as regedit writes it, or UTF-8) or
// "REGEDIT4" (the code page). Keys and value names compare without regard to case, as
// the Windows registry does; texts are handed out in the code page. A later section or
// value of the same name adds to or replaces an earlier one; "[-KEY]" and "NAME"=-
// delete.

enum class TRegistryRoot { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig };

// Value types by their registry numbers.
constexpr std::uint32_t kRegNone = 0;
constexpr std::uint32_t kRegString = 1;
constexpr std::uint32_t kRegExpandString = 2;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDWord = 4;

struct TRegistryValue {
    std::uint32_t Type = kRegNone;
    std::string Text;          // kRegString, kRegExpandString: up to the first NUL
    std::uint32_t Number = 0;  // kRegDWord
    std::string Data;          // any other type: the bytes as given

    // The typed reads of the Windows registry: false for a value of another type,
    // where the registry reports an error.
    bool ReadString(std::string& text) const;
    bool ReadInteger(std::int32_t& number) const;
};

class TRegistry {
public:
    // An empty registry when the file is missing, unreadable or not a .reg file.
    explicit TRegistry(const std::string& fileName);

    bool Loaded() const { return LoadedFlag; }
    bool KeyExists(TRegistryRoot root, const std::string& key) const;
    // The names of the key's direct subkeys in the registry's enumeration order (by
    // name, without regard to case).
    std::vector<std::string> SubKeyNames(TRegistryRoot root, const std::string& key) const;
    // The value of that name ("" for the key's default value); null when the key or the
    // value is missing.
    const TRegistryValue* FindValue(TRegistryRoot root, const std::string& key, const std::string& name) const;

private:
    struct TKey {
        std::string Name; // the last part of the path, as written (code page)
        std::vector<std::pair<std::string, TRegistryValue>> Values;
    };

    void Parse(const std::string& utf8, bool unicodeData);
    // Section paths are split while still UTF-8, where no byte of a character can be
    // taken for the '\' separator (in the code page a trail byte can).
    // "HKEY_...\path" split into the root and the path; false for an unknown root.
    static bool SplitPath(const std::string& utf8Path, TRegistryRoot& root, std::string& utf8Key);
    // The key of a section line, created with its parents; null for an unknown root.
    TKey* OpenSection(const std::string& utf8Path);
    void DeleteSection(const std::string& utf8Path);
    static std::string Index(TRegistryRoot root, const std::string& utf8Key);

    // Keyed by the root's number, ':' and the UTF-8 path with ASCII letters lowered.
    std::map<std::string, TKey> Keys;
    bool LoadedFlag = false;
};
