#pragma once
#include <QRect>

// Where the main window opens: the stored bounds when they lie on the work area,
// else over the whole work area; maximised when stored so.
struct TWindowPlacement {
    QRect Bounds;
    bool Maximised = false;
};

// state: 0 normal, 1 minimised, 2 maximised.
TWindowPlacement RestoredPlacement(int state, const QRect& stored, const QRect& workArea);
// The state to store: maximised when the window is wider or taller than the work area.
int StoredWindowState(bool maximised, bool minimised, const QSize& size, const QRect& workArea);
