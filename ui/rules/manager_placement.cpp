/*
 * Restores and saves a manager window's size and maximised state through settings accessors named
 * by a TPlacementKeys table of member pointers, so one pair of functions serves any window that
 * supplies its own keys. Both functions measure against the work area of the window's screen.
 */
#include "ui/rules/manager_placement.h"

#include "app/settings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

QRect WorkArea(const QWidget* window)
{
    // A window not yet shown may have no screen, so the primary screen is used; with no screen at
    // all a 1024×768 area at the origin is used.
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

void RestorePlacement(QWidget* window, const TPlacementKeys& keys)
{
    TSettings settings;
    const QRect area = WorkArea(window);
    const int width = (settings.*keys.Width)();
    const int height = (settings.*keys.Height)();
    // A zero or oversized stored size is ignored and the current size kept; e.g. 1200×900 against
    // a 1280×800 area fails the height test.
    if (width > 0 && height > 0 && width <= area.width() && height <= area.height())
        window->resize(width, height);
    QRect frame(QPoint(0, 0), window->size());
    frame.moveCenter(area.center());
    window->move(frame.topLeft());
    if ((settings.*keys.State)() == 2)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void SavePlacement(const QWidget* window, const TPlacementKeys& keys)
{
    TSettings settings;
    const QRect area = WorkArea(window);
    int state = 0;
    // A window wider or taller than the work area is saved as maximised, so its oversize is never
    // stored as a size.
    if (window->isMaximized() || window->width() > area.width() || window->height() > area.height())
        state = 2;
    else if (window->isMinimized())
        state = 1;
    (settings.*keys.SetState)(state);
    // Only a normal window stores its size; maximised or minimised windows keep the size saved
    // earlier.
    if (state == 0) {
        (settings.*keys.SetWidth)(window->width());
        (settings.*keys.SetHeight)(window->height());
    }
}
