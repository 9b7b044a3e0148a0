#pragma once
#include <vector>

class QAbstractItemModel;
class QAction;
class QAbstractScrollArea;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QMenu;
class QModelIndex;
class QPlainTextEdit;
class QString;
class QTreeView;
class QWidget;

// Small helpers that lists, combo boxes and dialogs share.

// A menu item with its object name, caption and status-bar hint (UTF-8 texts).
QAction* AddMenuAction(QMenu* menu, const char* name, const char* caption, const char* hint);

// A click on a column heading: on the current sort column it flips that column's
// direction, on another column it makes that column current with the direction it had
// last time; then the list is sorted again. descending holds one flag per column and
// grows as needed.
void ToggleSortColumn(QTreeView* list, int column, int& currentColumn, std::vector<bool>& descending);

// Makes the item the only selected item and the current one, sorts the list again by
// its sort column when asked, and scrolls the item into view.
void SelectListItem(QTreeView* list, const QModelIndex& item, bool resort);

// Select the first item whose number (Qt::UserRole data) equals value, or whose text
// equals text without regard to case; no change when none does.
void SelectComboItemByNumber(QComboBox* combo, int value);
void SelectComboItemByText(QComboBox* combo, const QString& text);

// Brings forward every tab page that holds the control, so that a field the user has
// to correct is visible.
void ShowPageOfControl(QWidget* control);

// Sizes a list's only column to fill the list, or to its widest item when that is wider.
void FitSingleColumn(QTreeView* list);

// True when an item of the first column is checked.
bool AnyItemChecked(const QAbstractItemModel* model);

// Scroll once the pending layout work is done, so that text just set counts.
void ScrollToTop(QAbstractScrollArea* area);
void ScrollToBottom(QAbstractScrollArea* area);

// Asks "询问" (string 1108) with Yes and No before something is deleted for good; No is
// the default, so that Enter keeps it. True for Yes.
bool AskDeleteForGood(QWidget* parent, const QString& text);

// Height of the memo for that many lines of text, scroll bars that are always shown
// included. A line is measured with Chinese and Latin text, so a line whose Chinese
// characters come from a fallback font with a taller line than the widget's font fits.
int MemoHeightForLines(const QPlainTextEdit* memo, int lines);

// Widens a date box beyond Qt's size hint, which leaves no room for the cursor after the
// last digit (the date then scrolls by a pixel): one digit's width more.
void FitDateEdit(QDateEdit* box);

// Sets the text without the change signals that a user's edit sends.
void SetTextSilently(QLineEdit* edit, const QString& text);
void SetTextSilently(QPlainTextEdit* memo, const QString& text);
