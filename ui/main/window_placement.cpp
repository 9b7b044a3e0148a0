/*
 * Turns the stored window state and rectangle into opening bounds on the work area, and picks the
 * state to store when closing.
 */
#include "ui/main/window_placement.h"

TWindowPlacement RestoredPlacement(int state, const QRect& stored, const QRect& workArea)
{
    TWindowPlacement placement;
    placement.Maximised = state == 2;
    const int left = stored.x() - workArea.x(), top = stored.y() - workArea.y();
    // Only the top-left corner and the size are tested: on a 1920-wide area at x 0, a 300-wide
    // window stored at x 1900 still fits.
    const bool fits = left >= 0 && left < workArea.width() && top >= 0 && top < workArea.height()
                   && stored.width() > 0 && stored.width() <= workArea.width() && stored.height() > 0
                   && stored.height() <= workArea.height();
    placement.Bounds = !placement.Maximised && fits ? stored : workArea;
    return placement;
}

int StoredWindowState(bool maximised, bool minimised, const QSize& size, const QRect& workArea)
{
    if (maximised || size.width() > workArea.width() || size.height() > workArea.height())
        return 2;
    return minimised ? 1 : 0;
}
