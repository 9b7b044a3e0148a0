#pragma once
#include <QObject>

class QWidget;

// The width a window needs for its whole title in a window manager's title bar, which
// draws the title in bold beside an icon and three buttons.
int TitleBarWidth(const QWidget* window);

// Installed on the application: every message box is made at least TitleBarWidth wide
// when it is shown. Sized to a short text alone, a box's title read "Qu…ix".
class TTitleWidthFilter : public QObject {
    Q_OBJECT
public:
    explicit TTitleWidthFilter(QObject* parent = nullptr) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
