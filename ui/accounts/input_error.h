#pragma once
class QString;
class QWidget;

// An input error: the control's tab page comes forward, the control takes the focus,
// and a warning with the application title says what is wrong.
void ShowInputError(QWidget* control, const QString& text);
// A hint from a test button: the control takes the focus, and an information box says it.
void ShowInputHint(QWidget* control, const QString& text);

// Whether an account dialog shows a new account (empty texts) or edits a stored one.
enum TFrameMode { NewAccountMode = 0, EditAccountMode = 1 };
