#pragma once
#include "filtering/filters_file.h"

#include <set>
#include <string>
#include <vector>

// Reads e-mail addresses from an address book or a file and makes them friends: each
// address that passes the address check and that the filters file (held open for the
// importer's lifetime) does not have yet becomes a friend entry (kind 9, equals, the
// address). The caller puts the file in order afterwards (the ordered rewrite).
class TImportAddresses {
public:
    TImportAddresses() = default;
    virtual ~TImportAddresses() = default;
    TImportAddresses(const TImportAddresses&) = delete;
    TImportAddresses& operator=(const TImportAddresses&) = delete;

    // Reads the addresses of the source; with add false it only counts. The number of
    // addresses new to the filters file, -1 when the source cannot be read.
    virtual int Import(const std::string& source, bool add) = 0;
    // Whether the user has to name the source file.
    virtual bool NeedsFile() const = 0;

    // The addresses the last Import counted, in the order found.
    const std::vector<std::string>& NewAddresses() const { return Found; }

protected:
    // Forgets the addresses of an earlier run.
    void StartRun();
    // Takes one address: true when it is valid and new (then added when adding). An
    // address found twice in one source counts once, added or not.
    bool Take(const std::string& address, bool add);

    TFiltersFile Filters;

private:
    std::vector<std::string> Found;
    std::set<std::string> FoundLowerCase;
};
