#pragma once
#include "storage/data_file.h"

#include <string>
#include <vector>

// One country line of the countries file.
struct TCountryInfo {
    bool Blocked = false;
    std::string Code; // two-letter top-level domain, lower case
    std::string Name;
};

// Data/Countries.dat, the countries whose hosts in "Received" fields block a message.
// A text file of lines:
//   1  "Version=" major "." minor
//   2  "ActionType=" the action for mail from a blocked country: 1, 2 or 3 (else 1)
//   3  empty
//   …  code "," name "=" "1" (blocked) or "0"
// The file is read whole for every operation; one that cannot be read or written
// raises ECannotOpenFile.
class TCountriesFile {
public:
    // A writer creates the file with its three header lines when it is missing; a
    // reader writes nothing and reads a missing file as empty.
    explicit TCountriesFile(TOpenFor openFor = TOpenFor::Writing);

    // The blocked codes, each followed by ",": "xx,yy,".
    std::string BlockedCodes() const;
    int CountryAction() const;
    void SetCountryAction(int action);
    // The country lines from the fourth line on.
    std::vector<TCountryInfo> Countries() const;
    // False (and nothing written) when the code has no line.
    bool SetBlocked(const std::string& code, bool blocked);

private:
    std::string ReadAll() const;
    void WriteAll(const std::string& text) const;

    std::string FileName;
    bool Reader;
};

// Writes the countries file from the list shipped with the program when it is missing.
void InstallShippedCountries();

// The first of the message's country codes that is in the blocked list; the reason
// names it ("包含国家代码 %s").
bool IsCountryBlocked(const std::string& blockedCodes, const std::vector<std::string>& codes, std::string& reason);
