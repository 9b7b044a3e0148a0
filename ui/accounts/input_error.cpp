/*
 * Focuses a control and shows a box over its window. Only the error form first brings the
 * control's page forward.
 */
#include "ui/accounts/input_error.h"

#include "ui/common/qt_text.h"
#include "ui/common/window_helpers.h"

#include <QMessageBox>
#include <QWidget>

void ShowInputError(QWidget* control, const QString& text)
{
    ShowPageOfControl(control);
    control->setFocus();
    QMessageBox::warning(control->window(), AppTitle(), text);
}

void ShowInputHint(QWidget* control, const QString& text)
{
    control->setFocus();
    QMessageBox::information(control->window(), AppTitle(), text);
}
