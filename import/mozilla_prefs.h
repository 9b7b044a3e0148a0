#pragma once
#include <cstdint>
#include <map>
#include <string>

// The preferences of a Mozilla prefs.js file (Thunderbird's profile settings): lines
// of the form user_pref("name", value); with a string, integer or boolean value.
// Comments are skipped, and a line that does not parse is passed over.
class TMozillaPrefs {
public:
    // No preferences when the file cannot be read.
    explicit TMozillaPrefs(const std::string& fileName);

    // A string preference in the code page; fallback when missing or not a string.
    std::string Text(const std::string& name, const std::string& fallback = "") const;
    // An integer preference; fallback when missing or not an integer.
    std::int32_t Integer(const std::string& name, std::int32_t fallback) const;

private:
    struct TPref {
        bool IsString = false;
        std::string Value; // a string's UTF-8 text, else the literal
    };

    std::map<std::string, TPref> Prefs;
};
