#pragma once
#include "platform/network_manager.h"
#include "storage/general_account_properties.h"

#include <string>
#include <vector>

// A phone-book entry: the name of a connection that dials and the user name and
// password stored with it.
struct TRASEntry {
    std::string EntryName, UserName, Password;
};

// Dial-up connections opened before a batch of mail-server work and hung up after it.
// The phone book is NetworkManager's (through nmcli); without it dial-up is switched
// off and every operation does nothing and returns false. Main thread only.
class TRASManager {
public:
    // The one manager of the run.
    static TRASManager& Instance();

    // Looks for the dial-up service on PATH now.
    TRASManager() = default;
    TRASManager(const TRASManager&) = delete;
    TRASManager& operator=(const TRASManager&) = delete;

    bool IsAvailable() const { return Service.IsAvailable(); }
    // Available and the system reports an Internet connection.
    bool IsConnected();
    // The entry with its stored user name and password; only the name when they cannot
    // be read, all empty when unavailable.
    TRASEntry GetEntryDialParams(const std::string& name);
    bool EnumEntries(std::vector<TRASEntry>& entries);
    // Dials with the entry's user name and password and waits for the connection; on
    // success it is the one HangUp ends.
    bool Dial(const TRASEntry& entry);
    // Dials with the user name and password stored with the entry.
    bool DialEntry(const std::string& name);
    // Ends the connection Dial opened; false when there is none.
    bool HangUp();
    // Dials by these connection settings when useThese is set and they ask to dial an
    // entry when not connected; then hangUp = their "hang up when done" and the result
    // is true whether or not the dial succeeded. Otherwise hangUp = false, result false.
    bool DialForSettings(const TGeneralAccountProperties& settings, bool useThese, bool& hangUp);

    const std::string& LastErrorText() const { return ErrorText; }

private:
    bool Failed();

    TNetworkManager Service;
    std::string Dialed; // the connection Dial opened; empty when none
    std::string ErrorText;
};
