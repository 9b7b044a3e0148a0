/*
 * A single, process-wide manager that lists dial-up entries with their stored credentials, dials
 * one, and hangs it up again, all through the network-manager service. Dial records the entry it
 * brought up in Dialed. HangUp only takes down that entry, so it acts only after a successful
 * Dial. Every failure goes through Failed, which copies the service's last error text into
 * ErrorText and returns false so callers can return it directly.
 */
#include "checking/ras_manager.h"

TRASManager& TRASManager::Instance()
{
    static TRASManager manager;
    return manager;
}

bool TRASManager::Failed()
{
    ErrorText = Service.LastErrorText();
    return false;
}

bool TRASManager::IsConnected()
{
    return IsAvailable() && Service.IsOnline();
}

TRASEntry TRASManager::GetEntryDialParams(const std::string& name)
{
    TRASEntry entry;
    if (!IsAvailable())
        return entry;
    entry.EntryName = name;
    if (!Service.StoredCredentials(name, entry.UserName, entry.Password))
        Failed();
    return entry;
}

bool TRASManager::EnumEntries(std::vector<TRASEntry>& entries)
{
    entries.clear();
    std::vector<std::string> names;
    if (!Service.DialConnections(names))
        return Failed();
    for (const auto& name : names)
        entries.push_back(GetEntryDialParams(name));
    return true;
}

bool TRASManager::Dial(const TRASEntry& entry)
{
    if (!Service.Up(entry.EntryName, entry.UserName, entry.Password)) {
        Dialed.clear();
        return Failed();
    }
    Dialed = entry.EntryName;
    return true;
}

bool TRASManager::DialEntry(const std::string& name)
{
    return Dial(GetEntryDialParams(name));
}

bool TRASManager::HangUp()
{
    if (!IsAvailable() || Dialed.empty())
        return false;
    if (!Service.Down(Dialed))
        return Failed();
    Dialed.clear();
    return true;
}

bool TRASManager::DialForSettings(const TGeneralAccountProperties& settings, bool useThese, bool& hangUp)
{
    hangUp = false;
    // Only connection type 1, with dial-up when not connected and a named entry, leads to a dial.
    if (!useThese || settings.ConnectionType != 1 || !settings.DialUpIfNotConnected || settings.DialUpEntry.empty())
        return false;
    // The dial's result is ignored, so hangUp follows AutoHangUp even when the dial failed.
    if (settings.OwnDialUpCredentials)
        Dial({settings.DialUpEntry, settings.DialUpUserName, settings.DialUpPassword});
    else
        DialEntry(settings.DialUpEntry);
    hangUp = settings.AutoHangUp;
    return true;
}
