#pragma once
#include <QObject>

#include <memory>

class QSocketNotifier;

// SIGTERM and SIGINT turned into a signal on the main thread: the handler only writes a
// byte into a socket pair, which the event loop reads. One object at a time.
class TExitSignals : public QObject {
    Q_OBJECT
public:
    explicit TExitSignals(QObject* parent = nullptr);
    // The default handlers come back.
    ~TExitSignals() override;

Q_SIGNALS:
    void Requested();

private:
    std::unique_ptr<QSocketNotifier> Notifier;
};
