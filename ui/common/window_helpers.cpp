/*
 * Stateless helpers for lists, combo boxes, memos and dialogs. The sort helper keeps each column's
 * direction in state owned by the caller, the scroll helpers wait for the event loop, and the memo
 * height comes from laying out a sample line in the memo's font.
 */
#include "ui/common/window_helpers.h"

#include "ui/common/qt_text.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextLayout>
#include <QTimer>
#include <QTreeView>

#include <cmath>

void ToggleSortColumn(QTreeView* list, int column, int& currentColumn, std::vector<bool>& descending)
{
    if (column < 0)
        return;
    // E.g. column 3 with two stored flags grows the vector to four; the new columns start
    // ascending.
    if (descending.size() <= static_cast<std::size_t>(column))
        descending.resize(column + 1, false);
    // The same column flips; another column becomes current and keeps its stored direction.
    if (column == currentColumn)
        descending[column] = !descending[column];
    else
        currentColumn = column;
    list->sortByColumn(column, descending[column] ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void SelectListItem(QTreeView* list, const QModelIndex& item, bool resort)
{
    // A persistent index follows the row through the re-sort, which would leave a plain index
    // pointing at another row.
    QPersistentModelIndex kept(item);
    if (resort)
        list->sortByColumn(list->header()->sortIndicatorSection(), list->header()->sortIndicatorOrder());
    list->selectionModel()->setCurrentIndex(kept, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list->scrollTo(kept);
}

void SelectComboItemByNumber(QComboBox* combo, int value)
{
    int index = combo->findData(value);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

void SelectComboItemByText(QComboBox* combo, const QString& text)
{
    // MatchFixedString compares the whole text without regard to case.
    int index = combo->findText(text, Qt::MatchFixedString);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

void ShowPageOfControl(QWidget* control)
{
    // A tab page sits in the tab widget's stack.
    for (QWidget* page = control; page; page = page->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
        // A tab page's parent is the stack inside the QTabWidget, hence two steps up.
        auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        if (tabs)
            tabs->setCurrentWidget(page);
    }
}

void FitSingleColumn(QTreeView* list)
{
    // Called through the base class, where sizeHintForColumn is public; QTreeView declares it
    // protected.
    int contents = static_cast<QAbstractItemView*>(list)->sizeHintForColumn(0);
    int client = list->viewport()->width();
    // E.g. a widest item of 300 px in a 200 px viewport gives a 300 px column that scrolls; a 150
    // px item gives a 200 px column.
    if (contents > client)
        list->resizeColumnToContents(0);
    else
        list->setColumnWidth(0, client);
}

bool AnyItemChecked(const QAbstractItemModel* model)
{
    // Only top-level rows are checked; children are never visited.
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked)
            return true;
    return false;
}

void ScrollToTop(QAbstractScrollArea* area)
{
    // A zero-time single shot runs after the pending events, layout included; with area as its
    // context it is dropped if area is destroyed first.
    QTimer::singleShot(0, area, [area] { area->verticalScrollBar()->setValue(area->verticalScrollBar()->minimum()); });
}

void ScrollToBottom(QAbstractScrollArea* area)
{
    QTimer::singleShot(0, area, [area] { area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum()); });
}

void SetTextSilently(QLineEdit* edit, const QString& text)
{
    // The blocker restores the edit's signals when it leaves scope.
    QSignalBlocker blocker(edit);
    edit->setText(text);
}

void SetTextSilently(QPlainTextEdit* memo, const QString& text)
{
    QSignalBlocker blocker(memo);
    memo->setPlainText(text);
}

QAction* AddMenuAction(QMenu* menu, const char* name, const char* caption, const char* hint)
{
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    action->setObjectName(name);
    action->setStatusTip(QString::fromUtf8(hint));
    return action;
}

bool AskDeleteForGood(QWidget* parent, const QString& text)
{
    // No is also the default button.
    return QMessageBox::question(parent, MessageText(1108), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

int MemoHeightForLines(const QPlainTextEdit* memo, int lines)
{
    // Laid out as the memo lays out its lines: the fallback font's height and the leading count.
    QTextLayout layout(QString::fromUtf8("国Ag"), memo->font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLeadingIncluded(true);
    layout.endLayout();
    // E.g. 3 lines of 17 px and a document margin of 4: 51 + 8 = 59, then +1 and a 1 px frame on
    // each side give 62, plus a scroll bar's height if it is always shown.
    const double text = lines * line.height() + 2 * memo->document()->documentMargin();
    const int bar = memo->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn
                        ? memo->horizontalScrollBar()->sizeHint().height()
                        : 0;
    // The memo takes a line as wholly shown only with a pixel to spare below it.
    return static_cast<int>(std::ceil(text)) + 1 + 2 * memo->frameWidth() + bar;
}

void FitDateEdit(QDateEdit* box)
{
    // E.g. a size hint of 90 px and a 7 px digit give a minimum width of 97 px.
    box->setMinimumWidth(box->sizeHint().width() + box->fontMetrics().horizontalAdvance(QLatin1Char('0')));
}
