/*
 * Draws the tray pictures and switches between the icon's states. Each state call replaces the
 * frame list, goes back to the first frame and sets the hint. The 200 ms animation timer then
 * cycles the frames, but only while there are two or more. Pictures are the 32-pixel logo, greyed
 * without a schedule, with a turning arc while checking or with badges for the kinds of new mail a
 * batch brought.
 */
#include "ui/main/tray_icon.h"

#include "app/settings.h"
#include "checking/check_account_results.h"
#include "ui/common/pictures.h"
#include "ui/common/qt_text.h"
#include "ui/main/tray_host.h"

#include <QPainter>
#include <QPixmap>

namespace {

constexpr int kSize = 32;
constexpr int kCheckingFrames = 4;

QPixmap Base(bool scheduled)
{
    return Picture("logo").pixmap(kSize, kSize, scheduled ? QIcon::Normal : QIcon::Disabled);
}

// The logo with a quarter arc going round it.
QIcon CheckingFrame(bool scheduled, int frame)
{
    QPixmap pixmap = Base(scheduled);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(scheduled ? "#f0b400" : "#ffffff"), 3, Qt::SolidLine, Qt::RoundCap));
    // Angles are in sixteenths of a degree, counted counter-clockwise from three o'clock. Frame 0
    // starts at 90° (the top), frame 1 at 0° and frame 2 at -90°, each spanning a quarter, so the
    // arc steps clockwise round the logo.
    painter.drawArc(QRect(2, 2, kSize - 4, kSize - 4), (90 - frame * 90) * 16, 90 * 16);
    return QIcon(pixmap);
}

// The logo with a badge in its lower right quarter.
QIcon Badged(const QIcon& badge, bool scheduled)
{
    QPixmap pixmap = Base(scheduled);
    QPainter painter(&pixmap);
    // The badge is 18 pixels square and drawn at (14, 14), so it overlaps the centre a little and
    // reaches the bottom-right corner (14 + 18 = 32).
    painter.drawPixmap(kSize / 2 - 2, kSize / 2 - 2, badge.pixmap(kSize / 2 + 2, kSize / 2 + 2));
    return QIcon(pixmap);
}

QIcon NewMailPicture(int index)
{
    switch (index) {
    case 1:
        return Badged(Picture("inbox-unread"), true);
    case 2:
        return Badged(Picture("inbox-unread"), false);
    case 3:
        return Badged(FlagPicture(0), true);
    case 4:
        return Badged(FlagPicture(3), true);
    case 5:
        return Badged(FlagPicture(4), true);
    default:
        // Index 0 is the plain scheduled logo and is the first frame of every new-mail animation,
        // so the badges alternate with it.
        return QIcon(Base(true));
    }
}

} // namespace

int NewMailPictures(const TCheckAccountResults& batch, bool scheduled, int reportType)
{
    int bits = 0;
    // Kind badges are added only for report type 0. Example: a batch with 2 new mails, 1 of them
    // from a friend, gives bit 3 (8) for type 0, and bit 1 (2) or bit 2 (4) for type 1.
    if (reportType == 0) {
        if (batch.NewFromFriendsCount > 0)
            bits |= 1 << 3;
        if (batch.NewSuspiciousCount > 0)
            bits |= 1 << 4;
        if (batch.NewSpamCount > 0)
            bits |= 1 << 5;
    }
    // The plain new-mail badge is used only when no kind badge was set; type 2 returns 0, which
    // ReportNewMail shows as idle.
    if (reportType <= 1 && bits == 0 && batch.NewCount > 0)
        bits |= 1 << (scheduled ? 1 : 2);
    return bits;
}

TTrayIcon::TTrayIcon(std::unique_ptr<TTrayHost> host, QMenu* menu, QObject* parent)
    : QObject(parent), Tray(std::move(host))
{
    Animation.setInterval(200);
    connect(&Animation, &QTimer::timeout, this, [this] { NextFrame(); });
    Tray->SetMenu(menu);
}

TTrayIcon::~TTrayIcon()
{
    Tray->SetVisible(false);
}

bool TTrayIcon::Available() const
{
    return Tray->Available();
}

void TTrayIcon::ShowIdle(bool checking, bool scheduled)
{
    if (!checking) {
        Show(TTrayState::Idle, scheduled, {QIcon(Base(scheduled))},
             MessageText(scheduled ? 1382 : 1383, {AppTitle()}));
        return;
    }
    std::vector<QIcon> frames;
    for (int frame = 0; frame < kCheckingFrames; ++frame)
        frames.push_back(CheckingFrame(scheduled, frame));
    Show(TTrayState::Checking, scheduled, frames, MessageText(scheduled ? 1384 : 1385, {AppTitle()}));
}

void TTrayIcon::ReportNewMail(const TCheckAccountResults& batch, bool scheduled)
{
    const int bits = NewMailPictures(batch, scheduled, TSettings().TrayIconReportNewMailType());
    if (bits == 0) {
        ShowIdle(false, scheduled);
        return;
    }
    // The plain logo comes first, then one picture for each set bit from 1 to 5; two kinds give
    // three frames.
    std::vector<QIcon> frames{NewMailPicture(0)};
    for (int index = 1; index <= 5; ++index)
        if (bits & (1 << index))
            frames.push_back(NewMailPicture(index));
    Show(TTrayState::NewMail, scheduled, frames,
         MessageText(1122, {AppTitle(), QString::number(batch.NewCount)}));
}

void TTrayIcon::ShowStarting(bool scheduled)
{
    Show(TTrayState::Starting, scheduled, {QIcon(Base(scheduled))},
         MessageText(scheduled ? 1403 : 1404, {AppTitle()}));
    // Only the starting state makes the icon visible; later Show calls leave visibility as it is.
    Tray->SetVisible(true);
}

void TTrayIcon::ShowExiting(bool scheduled)
{
    Show(TTrayState::Exiting, scheduled, {QIcon(Base(scheduled))},
         MessageText(scheduled ? 1387 : 1388, {AppTitle()}));
}

void TTrayIcon::Show(TTrayState state, bool scheduled, std::vector<QIcon> frames, const QString& hint)
{
    Current = state;
    WithSchedule = scheduled;
    Frames = std::move(frames);
    Frame = 0;
    // Every caller passes at least one frame, which front() requires.
    Tray->SetIcon(Frames.front());
    // An empty hint keeps the previous one, both on the tray and in Hint().
    if (!hint.isEmpty()) {
        CurrentHint = hint;
        Tray->SetHint(hint);
    }
    if (Frames.size() > 1)
        Animation.start();
    else
        Animation.stop();
}

void TTrayIcon::NextFrame()
{
    // Runs only while Animation is active, which Show allows only with two or more frames, so the
    // modulus is never zero.
    Frame = (Frame + 1) % Frames.size();
    Tray->SetIcon(Frames[Frame]);
}
