#include "ui/common/title_width_filter.h"

#include <QEvent>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace {

// The icon, the three buttons and the margins of a title bar: measured in screenshots
// under openbox's default theme on the private X desktop of the window tests, 20 px
// left of the label (border, icon, padding) and 50 px right of it (three buttons with
// their gaps, border); 10 px more keep the title off the buttons.
constexpr int kTitleBarFurniture = 80;
constexpr char kWidened[] = "quorvixTitleWidth";

} // namespace

int TitleBarWidth(const QWidget* window)
{
    QFont font = window->font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(window->windowTitle()) + kTitleBarFurniture;
}

bool TTitleWidthFilter::eventFilter(QObject* watched, QEvent* event)
{
    // Before the box's own show handler, which sizes it to its layout's minimum.
    if (event->type() == QEvent::Show)
        if (auto* box = qobject_cast<QMessageBox*>(watched))
            if (auto* grid = qobject_cast<QGridLayout*>(box->layout()); grid && !box->property(kWidened).isValid()) {
                box->setProperty(kWidened, true);
                grid->addItem(new QSpacerItem(TitleBarWidth(box), 0, QSizePolicy::Fixed, QSizePolicy::Fixed),
                              grid->rowCount(), 0, 1, grid->columnCount());
            }
    return QObject::eventFilter(watched, event);
}
