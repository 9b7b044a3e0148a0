#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Data/Mail/Sent<N>.dat: the complaints and error messages a check of account N sent,
// noted right after each went out and before its flag is written to the message's
// record. A crash between the two leaves the note, from which the next check puts the
// flag on. Layout: "QXSC", u16 version (1), then per entry u16 flags, u16 UIDL length
// L and the L bytes of the UIDL (as the record holds it). Written whole to a new file
// and renamed over the old; missing or damaged reads as empty.
class TSentComplaintsFile {
public:
    struct TEntry {
        std::string Uidl;
        std::uint16_t Flags = 0;
    };

    explicit TSentComplaintsFile(std::int32_t accountId);

    bool Exists() const;
    std::vector<TEntry> Read() const;
    // Adds the entry and forces the file to disk; false when it could not be written.
    bool Add(const TEntry& entry) const;
    // Removes the file (the account's data goes with the account too).
    void Clear() const;

private:
    std::string FileName;
};
