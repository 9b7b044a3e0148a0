#pragma once
#include <cstdint>
#include <functional>
#include <string>

class QNetworkAccessManager;

// The steps of one HTTP transfer, as the filter-update run shows them.
enum class TConnectionState { Resolving, Connecting, Connected, Disconnecting, Disconnected };

// Observers of one download; each may be left empty.
struct TDownloadCallbacks {
    std::function<void(TConnectionState)> StateChanged;
    // total is -1 while the server has not announced the size.
    std::function<void(std::int64_t received, std::int64_t total)> Progress;
};

// The HTTP proxy of the settings: server and port when UseProxy is on, with basic
// authentication when ProxyAuthentication is on too. Nothing is set when UseProxy is off.
void ApplyProxySettings(QNetworkAccessManager& client);

// GETs the URL into the file, which is created or emptied first. True only when the
// transfer completed without an error; HTTP error statuses are errors. A failed
// transfer leaves the file behind, possibly empty or partial; a file that cannot be
// created fails before any transfer. The time-out for a silent server is 60 s on the
// main thread and 10 s on any other. Runs an event loop of its own until the transfer
// ends, so it needs a QCoreApplication and may be called from any thread.
bool DownloadToFile(const std::string& url, const std::string& fileName, const TDownloadCallbacks& callbacks = {});
