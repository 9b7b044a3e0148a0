#pragma once
#include <QApplication>

#include <functional>

// The desktop program's application object; it loads Qt's own Chinese texts. An exception that escapes an event
// handler ends there: a file that could not be opened has already been reported and
// the window closes in order; anything else goes to the troubleshooting log, is shown,
// and the program goes on.
class TQuorvixApplication : public QApplication {
    Q_OBJECT
public:
    TQuorvixApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
    // Whether a check runs, for the log entry.
    void SetCheckingProbe(std::function<bool()> probe) { Checking = std::move(probe); }
    // Tool tips are shown or swallowed everywhere.
    void ShowHints(bool on) { HintsShown = on; }

private:
    std::function<bool()> Checking;
    bool HintsShown = true;
};
