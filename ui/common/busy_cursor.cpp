/*
 * Pushes the wait cursor onto Qt's override-cursor stack on construction and pops it on
 * destruction.
 */
#include "ui/common/busy_cursor.h"

#include <QApplication>

TBusyCursor::TBusyCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

TBusyCursor::~TBusyCursor()
{
    QApplication::restoreOverrideCursor();
}
