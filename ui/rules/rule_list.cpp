/*
 * Shows the records of one filter or friend kind as rows of a tree widget, each row keyed by the
 * record's file position kept in a user data role. SetRow adds or refreshes a row from a record,
 * with column texts chosen by the list kind, while RowOf and PositionOf map between rows and
 * positions. Sorting is manual: the sort column and the direction of each column come from the
 * settings through TSortKeys, header clicks change and save them, and Resort applies them after
 * rows change.
 */
#include "ui/rules/rule_list.h"

#include "app/settings.h"
#include "filtering/filter_codes.h"
#include "filtering/filter_lists.h"
#include "filtering/filter_record.h"
#include "ui/common/qt_text.h"
#include "ui/common/window_helpers.h"

#include <QApplication>
#include <QHeaderView>

namespace {

// The position is kept in column 0's data under this role.
constexpr int kPositionRole = Qt::UserRole;

// Texts compare in the locale's order without regard to case; the hit-count column as
// numbers when both are numbers.
class TRuleRow : public QTreeWidgetItem {
public:
    TRuleRow(bool numericLast) : NumericLast(numericLast) {}

    bool operator<(const QTreeWidgetItem& other) const override
    {
        // A row not yet in a tree compares on column 0.
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const QString a = text(column);
        const QString b = other.text(column);
        // Only rules' lists compare their last column as numbers: hit counts 9 and 10 order 9
        // before 10, where as text 10 would come first.
        if (NumericLast && column == columnCount() - 1) {
            bool okA = false;
            bool okB = false;
            const qulonglong na = a.toULongLong(&okA);
            const qulonglong nb = b.toULongLong(&okB);
            if (okA && okB)
                return na < nb;
        }
        // Lowercasing first makes "abc" and "ABC" compare equal, so neither sorts before the
        // other.
        return QString::localeAwareCompare(a.toLower(), b.toLower()) < 0;
    }

private:
    bool NumericLast;
};

bool TakesOperand(std::uint8_t condition)
{
    // kUnset is rejected before ConditionNeedsOperand is asked.
    return condition != kUnset && ConditionNeedsOperand(condition);
}

} // namespace

TRuleList::TRuleList(QWidget* parent, std::uint8_t kind, const QStringList& columns, const TSortKeys& keys)
    : QTreeWidget(parent), ListKind(kind), Keys(keys)
{
    setColumnCount(static_cast<int>(columns.size()));
    setHeaderLabels(columns);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < columnCount(); ++c)
        header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    // Friend lists keep column 0 stretched; sender and header lists stretch column 1 as well.
    if (kFriendKinds.test(kind))
        header()->setSectionResizeMode(0, QHeaderView::Stretch);
    else if (kind == kSenderFilter || kind == kHeaderFilter)
        header()->setSectionResizeMode(1, QHeaderView::Stretch);

    TSettings settings;
    // The stored column is clamped to the real columns: 7 in a four-column list gives 3, and a
    // negative value gives 0.
    SortColumn = std::clamp((settings.*Keys.Column)(), 0, columnCount() - 1);
    for (int c = 0; c < columnCount(); ++c)
        Descending.push_back((settings.*Keys.Direction)(c) == 1);
    sortByColumn(SortColumn, Descending[SortColumn] ? Qt::DescendingOrder : Qt::AscendingOrder);
    // Sorting stays manual, so rows added later keep their place until Resort.
    setSortingEnabled(false);
    connect(header(), &QHeaderView::sectionClicked, this, &TRuleList::HeaderClicked);
    ApplyFontSize();
}

void TRuleList::ApplyFontSize()
{
    QFont font = QApplication::font(this);
    const int step = TSettings().FontSize();
    // Each FontSize step adds 2 points: step 3 on a 9-point font gives 15; 0 or below keeps the
    // application font.
    if (step > 0)
        font.setPointSize(font.pointSize() + 2 * step);
    setFont(font);
}

void TRuleList::HeaderClicked(int column)
{
    // ToggleSortColumn is given SortColumn and Descending, and their new values are saved right
    // after.
    ToggleSortColumn(this, column, SortColumn, Descending);
    TSettings settings;
    (settings.*Keys.SetColumn)(SortColumn);
    (settings.*Keys.SetDirection)(SortColumn, Descending[SortColumn] ? 1 : 0);
    // Keeps the current row in view after the order changes.
    if (QTreeWidgetItem* row = currentItem())
        scrollToItem(row);
}

void TRuleList::Resort()
{
    sortItems(SortColumn, Descending[SortColumn] ? Qt::DescendingOrder : Qt::AscendingOrder);
    header()->setSortIndicator(SortColumn, Descending[SortColumn] ? Qt::DescendingOrder : Qt::AscendingOrder);
    if (QTreeWidgetItem* row = currentItem())
        scrollToItem(row);
}

QTreeWidgetItem* TRuleList::RowOf(std::int64_t position) const
{
    // A linear search over the top-level rows; none matching gives nullptr.
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (PositionOf(topLevelItem(i)) == position)
            return topLevelItem(i);
    return nullptr;
}

std::int64_t TRuleList::PositionOf(const QTreeWidgetItem* row)
{
    // A null row gives -1, the same value SelectedPosition returns when nothing is selected.
    return row ? row->data(0, kPositionRole).toLongLong() : -1;
}

std::int64_t TRuleList::SelectedPosition() const
{
    const QList<QTreeWidgetItem*> rows = selectedItems();
    return rows.isEmpty() ? -1 : PositionOf(rows.first());
}

QTreeWidgetItem* TRuleList::SetRow(const TFilterRecord& record)
{
    QTreeWidgetItem* row = RowOf(record.Position);
    if (!row) {
        // The numeric last column applies only to rules' lists, not to friend kinds.
        row = new TRuleRow(!kFriendKinds.test(ListKind));
        // The position is set only when the row is created; a refresh finds the row by it.
        row->setData(0, kPositionRole, static_cast<qlonglong>(record.Position));
        addTopLevelItem(row);
    }
    const TGeneralFilterRecord& f = record.Filter;
    QStringList texts;
    if (kFriendKinds.test(ListKind)) {
        // The friend's type picks the message text that wraps its Condition.
        const int text = f.FilterType == kFriendDomain ? 1261 : f.FilterType == kFriendMailingList ? 1262 : 1260;
        texts << MessageText(text, {ToQString(f.Condition)});
    } else {
        bool operand = TakesOperand(f.ConditionType);
        // Header lists start with the header name, kept in Condition2.
        if (ListKind == kHeaderFilter)
            texts << ToQString(f.Condition2);
        texts << ToQString(f.Describe(TGeneralFilterRecord::TDescription::FirstShort));
        // Sender lists show both halves, and the case column counts an operand in either.
        if (ListKind == kSenderFilter) {
            texts << ToQString(f.Describe(TGeneralFilterRecord::TDescription::SecondShort));
            operand = operand || TakesOperand(f.ConditionType2);
        }
        // Kinds up to kHeaderFilter have a case column, left empty when no condition takes an
        // operand.
        if (ListKind <= kHeaderFilter)
            texts << (operand ? MessageText(f.CaseSensitive() ? 1222 : 1223) : QString());
        // Action and hit count always come last; the count is the column TRuleRow compares as a
        // number.
        texts << ToQString(ActionName(f.ActionType)) << QString::number(record.HitCount);
    }
    // Texts beyond the header's columns are dropped; columns past the texts keep their old text.
    for (int c = 0; c < texts.size() && c < columnCount(); ++c)
        row->setText(c, texts[c]);
    return row;
}

void TRuleList::SelectRow(QTreeWidgetItem* row)
{
    if (!row)
        return;
    // Both current and selected are set, because RemoveSelectedRow reads currentItem while
    // SelectedPosition reads selectedItems.
    setCurrentItem(row);
    row->setSelected(true);
    scrollToItem(row);
}

void TRuleList::RemoveSelectedRow()
{
    QTreeWidgetItem* row = currentItem();
    if (!row)
        return;
    const int index = indexOfTopLevelItem(row);
    delete takeTopLevelItem(index);
    if (topLevelItemCount() > 0)
        SelectRow(topLevelItem(std::min(index, topLevelItemCount() - 1)));
}
