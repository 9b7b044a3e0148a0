/*
 * Downloads one URL over HTTP into a local file with Qt's network classes, blocking the caller in
 * a private event loop. DownloadToFile builds a client configured by ApplyProxySettings and issues
 * a GET. It writes each chunk to the file as it arrives and passes connection steps and progress
 * to the callbacks. After the reply ends it closes the file and destroys the client, reporting the
 * two disconnect steps around that only when a connection was reported.
 */
#include "updates/download_to_file.h"

#include "app/open_with_retry.h"
#include "app/settings.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <fstream>
#include <memory>

namespace {

constexpr int kMainThreadTimeoutMs = 60000;
constexpr int kWorkerThreadTimeoutMs = 10000;

// Reports each state once and in order, also those the network library passes over
// without a signal (a reused or proxied connection announces no connecting step).
class TStateReporter {
public:
    explicit TStateReporter(const TDownloadCallbacks& callbacks) : Callbacks(callbacks) {}

    void Advance(TConnectionState state)
    {
        // Emits every state between the last reported one and the target. Starting from -1,
        // Advance(Connected) reports Resolving, Connecting and Connected in turn. A target at or
        // behind Reached reports nothing, so repeated signals do no harm.
        while (Reached < static_cast<int>(state)) {
            ++Reached;
            if (Callbacks.StateChanged)
                Callbacks.StateChanged(static_cast<TConnectionState>(Reached));
        }
    }
    bool HasConnected() const { return Reached >= static_cast<int>(TConnectionState::Connected); }

private:
    const TDownloadCallbacks& Callbacks;
    // -1 means nothing has been reported yet, so the first Advance(Resolving) emits state 0.
    int Reached = -1;
};

} // namespace

void ApplyProxySettings(QNetworkAccessManager& client)
{
    TSettings settings;
    if (!settings.UseProxy())
        return;
    QNetworkProxy proxy(QNetworkProxy::HttpProxy, QString::fromStdString(settings.ProxyServer()),
                        static_cast<quint16>(settings.ProxyPort()));
    if (settings.ProxyAuthentication()) {
        proxy.setUser(QString::fromStdString(settings.ProxyUsername()));
        proxy.setPassword(QString::fromStdString(settings.ProxyPassword()));
    }
    client.setProxy(proxy);
}

bool DownloadToFile(const std::string& url, const std::string& fileName, const TDownloadCallbacks& callbacks)
{
    // The file is opened before the URL is checked, so a refused URL still leaves an empty file
    // behind.
    std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    QUrl address(QString::fromStdString(url));
    // The client speaks HTTP only; other schemes of the library (file:, data:) stay out.
    if (address.scheme() != "http" && address.scheme() != "https")
        return false;

    auto client = std::make_unique<QNetworkAccessManager>();
    ApplyProxySettings(*client);
    QNetworkRequest request(address);
    // A transfer that moves no data for this long is aborted, which ends the reply with an error
    // and makes the download fail.
    request.setTransferTimeout(IsMainThread() ? kMainThreadTimeoutMs : kWorkerThreadTimeoutMs);

    TStateReporter states(callbacks);
    states.Advance(TConnectionState::Resolving);
    QNetworkReply* reply = client->get(request);
    bool written = true;
    // Called for each readyRead and once more after the loop, so bytes still buffered when
    // finished fires are written too. After a write failure it stops writing.
    auto save = [&] {
        QByteArray bytes = reply->readAll();
        // The body of an error status is the server's error page, not the file.
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 400)
            return;
        if (written && !file.write(bytes.constData(), bytes.size())) {
            written = false;
            // Aborting ends the reply, which emits finished and so also ends the event loop.
            reply->abort();
        }
    };
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::socketStartedConnecting, &loop,
                     [&] { states.Advance(TConnectionState::Connecting); });
    QObject::connect(reply, &QNetworkReply::requestSent, &loop, [&] { states.Advance(TConnectionState::Connected); });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, save);
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
        if (callbacks.Progress)
            callbacks.Progress(received, total);
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The reply can already be finished before the loop starts; exec would then wait for a
    // finished signal that has already been sent.
    if (!reply->isFinished())
        loop.exec();
    save();

    bool ok = written && reply->error() == QNetworkReply::NoError;
    delete reply;
    file.close();
    // The disconnect steps are reported only once Connected was reached, so a download that failed
    // while resolving shows no disconnect.
    if (states.HasConnected())
        states.Advance(TConnectionState::Disconnecting);
    client.reset(); // closes the connection
    if (states.HasConnected())
        states.Advance(TConnectionState::Disconnected);
    // Checking fail() after close also catches write errors that surface only when the buffer is
    // flushed.
    return ok && !file.fail();
}
