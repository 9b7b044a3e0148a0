#pragma once
#include <QIcon>
#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

class QMenu;
class TTrayHost;
struct TCheckAccountResults;

enum class TTrayState { Idle, Checking, NewMail, Starting, Exiting };

// The pictures a batch's new mail puts in the tray (bit 1 new mail on a schedule, 2
// new mail without one, 3 from friends, 4 possible spam, 5 spam) for the setting
// TrayIconReportNewMailType (0 every kind, 1 new mail only, 2 none).
int NewMailPictures(const TCheckAccountResults& batch, bool scheduled, int reportType);

// The main window's tray icon: its states with their pictures, hints and animation.
class TTrayIcon : public QObject {
    Q_OBJECT
public:
    TTrayIcon(std::unique_ptr<TTrayHost> host, QMenu* menu, QObject* parent = nullptr);
    ~TTrayIcon() override;

    bool Available() const;
    TTrayHost& Host() { return *Tray; }

    // Idle or checking, with or without a schedule.
    void ShowIdle(bool checking, bool scheduled);
    // The new-mail state when the batch brought what the setting reports, else idle.
    void ReportNewMail(const TCheckAccountResults& batch, bool scheduled);
    void ShowStarting(bool scheduled);
    void ShowExiting(bool scheduled);

    TTrayState State() const { return Current; }
    bool Scheduled() const { return WithSchedule; }
    QString Hint() const { return CurrentHint; }
    // The pictures the icon cycles through (one when it does not animate).
    int FrameCount() const { return static_cast<int>(Frames.size()); }

private:
    void Show(TTrayState state, bool scheduled, std::vector<QIcon> frames, const QString& hint);
    void NextFrame();

    std::unique_ptr<TTrayHost> Tray;
    QTimer Animation;
    std::vector<QIcon> Frames;
    std::size_t Frame = 0;
    TTrayState Current = TTrayState::Starting;
    bool WithSchedule = false;
    QString CurrentHint;
};
