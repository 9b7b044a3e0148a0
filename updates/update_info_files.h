#pragma once
#include "app/date_time.h"

#include <cstdint>
#include <string>
#include <vector>

// A program version as the info files write it: major.minor.release.
struct TProgramVersion {
    std::uint16_t Major = 0;
    std::uint16_t Minor = 0;
    std::uint16_t Release = 0;
};

// The info files of the update server: one "key=value" line each. A line counts for a
// key when it starts, compared in lower case, with the lower-cased key and "="; the
// value is everything after the first "=", and the last such line wins. A missing key
// gives 0 or an empty text, which means nothing newer.
class TUpdateInfoFile {
public:
    virtual ~TUpdateInfoFile() = default;
    // False when the file cannot be read.
    bool Load(const std::string& fileName);

protected:
    // The lines of the file; the soft-update file stops at its first empty line.
    virtual void ReadLines(std::vector<std::string> lines);
    std::string Value(const std::string& key) const;
    // "2.1.5" is 2, 1, 5; "2.1" is 2, 0, 0 and "2" is 0, 0, 0; non-numbers count as 0.
    TProgramVersion VersionValue(const std::string& key) const;
    std::uint32_t NumberValue(const std::string& key) const;

    std::vector<std::string> KeyLines;
};

// update/luinfo.txt
class TLatestUpdatesInfoFile : public TUpdateInfoFile {
public:
    TProgramVersion LatestSoftVersion() const { return VersionValue("LatestSoftVersion"); }
    // The number of the newest filter update.
    std::uint32_t LatestFiltersVersion() const { return NumberValue("LatestFiltersVersion"); }
    TProgramVersion CanUpdateFiltersMinSoftVersion() const { return VersionValue("CanUpdateFiltersMinSoftVersion"); }
};

// update/fduinfo.txt
class TFiltersDllUpdatesInfoFile : public TUpdateInfoFile {
public:
    // The version of the newest module, in the module's own form.
    std::uint32_t LatestFiltersDllDate() const { return NumberValue("LatestFiltersDllDate"); }
    TProgramVersion CanUpdateFiltersDllMinSoftVersion() const { return VersionValue("CanUpdateFiltersDllMinSoftVersion"); }
};

// update/suinfo.txt: the key lines, then after the first empty line the release notes.
class TSoftUpdatesInfoFile : public TUpdateInfoFile {
public:
    TProgramVersion LatestSoftVersion() const { return VersionValue("LatestSoftVersion"); }
    // YYYYMMDD; the zero date when it names no date.
    TDateTime ReleaseDate() const;
    std::string FileURL() const { return Value("FileURL"); }
    std::string NewsURL() const { return Value("NewsURL"); }
    // The lines after the first empty line, joined with CR LF.
    const std::string& ReleaseNotes() const { return Notes; }

protected:
    void ReadLines(std::vector<std::string> lines) override;

private:
    std::string Notes;
};
