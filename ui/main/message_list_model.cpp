/*
 * Presents a vector of message rows as a table, together with the sort column and direction, the
 * sender display mode and the font size. Sender, subject and reason texts are filled in on demand
 * through the ReadTexts callback. They are read in blocks around the first such row painted, or
 * for all rows before a sort by one of those columns. Sorting builds a permutation, either with
 * Compare or with collation ranks, and Reorder applies it in place. Rows come in through SetRows,
 * which resets the model, or through InsertRow at their sorted place, and each per-row setter
 * reports the whole row as changed.
 */
#include "ui/main/message_list_model.h"

#include "ui/common/date_text.h"
#include "ui/common/pictures.h"
#include "ui/common/qt_text.h"

#include <QCollatorSortKey>
#include <QDateTime>
#include <QFont>
#include <QLocale>

#include <algorithm>
#include <numeric>
#include <string_view>
#include <unordered_map>

namespace {

// The first four columns have no header text; the rest name the sender, subject, size, receive
// time and reason.
const char* const kHeaders[kMessageColumnCount] = {"", "", "", "", "发件人", "主题", "大小", "接收时间", "原因"};

QDateTime ToQDateTime(TDateTime value)
{
    int year, month, day, hour, minute, second, millisecond;
    DecodeDate(value, year, month, day);
    // Milliseconds are decoded but not passed on, so the shown time is exact to the second.
    DecodeTime(value, hour, minute, second, millisecond);
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

bool IsTextColumn(int column)
{
    // Only these three columns need their texts read on demand.
    return column == kSenderColumn || column == kSubjectColumn || column == kReasonColumn;
}

// Rows whose texts are read together when one of them is first shown.
constexpr std::size_t kTextBlock = 128;

} // namespace

// The collator uses the default locale and ignores case, so "Anna" and "anna" compare equal.
TMessageListModel::TMessageListModel(QObject* parent) : QAbstractTableModel(parent), Collator(QLocale())
{
    Collator.setCaseSensitivity(Qt::CaseInsensitive);
}

int TMessageListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(Rows.size());
}

int TMessageListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kMessageColumnCount;
}

void TMessageListModel::ReadMissingTexts(std::size_t from, std::size_t to) const
{
    std::vector<TMessageRow*> missing;
    for (std::size_t i = from; i < to; ++i)
        if (!Rows[i].TextsRead)
            missing.push_back(&Rows[i]);
    // Rows are marked as read even when no ReadTexts callback is set, so each row is asked for at
    // most once; this const method still changes the rows.
    if (!missing.empty() && ReadTexts)
        ReadTexts(missing);
    for (TMessageRow* row : missing)
        row->TextsRead = true;
}

QString TMessageListModel::DisplayText(const TMessageRow& row, int column) const
{
    switch (column) {
    case kSenderColumn:
        return ToQString(SenderText(row.From, Sender));
    case kSubjectColumn:
        return ToQString(row.Subject);
    case kSizeColumn:
        // A size of -1 means unknown and is shown as the text "未知".
        return row.Size == -1 ? QStringLiteral("未知") : QString::number(row.Size);
    case kDateColumn: {
        return DateTimeText(ToQDateTime(row.DateSent));
    }
    case kReasonColumn:
        return ToQString(row.Reason);
    default:
        return QString();
    }
}

QVariant TMessageListModel::data(const QModelIndex& index, int role) const
{
    // An index past the last row gives an empty value.
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    const auto at = static_cast<std::size_t>(index.row());
    const TMessageRow& row = Rows[at];
    const int column = index.column();
    // With the offsets above, row 100 reads rows 68 to 227, that is from at minus 32 up to at plus
    // 128, capped at the row count; any row up to 32 starts the block at row 0.
    if ((role == Qt::DisplayRole || role == Qt::ToolTipRole) && IsTextColumn(column) && !row.TextsRead) {
        // The rows around it are painted next: their texts come with the same read.
        ReadMissingTexts(at > kTextBlock / 4 ? at - kTextBlock / 4 : 0, std::min(Rows.size(), at + kTextBlock));
    }
    switch (role) {
    case Qt::DisplayRole:
        return DisplayText(row, column);
    case Qt::DecorationRole: {
        const int picture = FlagPictureIndex(column, row.Flags);
        return picture < 0 ? QVariant() : QVariant(FlagPicture(picture));
    }
    case Qt::FontRole: {
        // Read rows at the default font size get no font of their own; unread rows are bold, and a
        // positive size sets the point size.
        if (row.Read && FontSize <= 0)
            return QVariant();
        QFont font;
        if (FontSize > 0)
            font.setPointSize(FontSize);
        font.setBold(!row.Read);
        return font;
    }
    case Qt::TextAlignmentRole:
        return column == kSizeColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case Qt::ToolTipRole:
        // Tooltips are given only for the subject and reason columns.
        return column == kSubjectColumn || column == kReasonColumn ? DisplayText(row, column) : QVariant();
    default:
        return QVariant();
    }
}

QVariant TMessageListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kMessageColumnCount)
        return QVariant();
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(kHeaders[section]);
    if (role == Qt::TextAlignmentRole && section == kSizeColumn)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return QVariant();
}

void TMessageListModel::SetRows(std::vector<TMessageRow> rows)
{
    // This overload always sorts the rows it is given.
    beginResetModel();
    Rows = std::move(rows);
    Sort();
    endResetModel();
}

void TMessageListModel::SetRows(std::vector<TMessageRow> rows, const TListOrder& order)
{
    beginResetModel();
    Rows = std::move(rows);
    // Sorting is skipped when the given order equals the model's own, so the rows keep the order
    // they came in.
    if (!(order == Order()))
        Sort();
    endResetModel();
}

std::vector<TMessageRow> TMessageListModel::TakeRows()
{
    beginResetModel();
    std::vector<TMessageRow> rows = std::move(Rows);
    // Rows is reset explicitly after the move, so the model is left empty in a defined state.
    Rows = {};
    endResetModel();
    return rows;
}

// Rows must already be in Compare's order. upper_bound puts the new row after any equal ones, and
// the returned index is its place in the view.
int TMessageListModel::InsertRow(const TMessageRow& row)
{
    // Sorted by a text column, every row's texts were read by the sort.
    const auto place = std::upper_bound(Rows.begin(), Rows.end(), row,
                                        [this](const TMessageRow& a, const TMessageRow& b) { return Compare(a, b) < 0; });
    const int index = static_cast<int>(place - Rows.begin());
    beginInsertRows(QModelIndex(), index, index);
    Rows.insert(place, row);
    endInsertRows();
    return index;
}

void TMessageListModel::RemoveRowAt(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    Rows.erase(Rows.begin() + row);
    endRemoveRows();
}

int TMessageListModel::FindRow(std::int32_t accountId, std::int64_t position) const
{
    // A linear search over all rows; -1 when none has both the account and the position.
    for (std::size_t i = 0; i < Rows.size(); ++i)
        if (Rows[i].AccountId == accountId && Rows[i].Position == position)
            return static_cast<int>(i);
    return -1;
}

void TMessageListModel::SetRowFlags(int row, std::uint16_t flags)
{
    // row is not checked; callers must pass an index inside Rows.
    Rows[row].Flags = flags;
    Q_EMIT dataChanged(index(row, 0), index(row, kMessageColumnCount - 1));
}

void TMessageListModel::SetRowFiltered(int row, std::int64_t position, std::uint16_t flags, const std::string& reason)
{
    TMessageRow& shown = Rows[row];
    shown.Position = position;
    shown.Flags = flags;
    // Texts not read yet come from the record at its new place when they are.
    if (shown.TextsRead)
        shown.Reason = reason;
    Q_EMIT dataChanged(index(row, 0), index(row, kMessageColumnCount - 1));
}

void TMessageListModel::SetRowRead(int row, bool read)
{
    Rows[row].Read = read;
    Q_EMIT dataChanged(index(row, 0), index(row, kMessageColumnCount - 1));
}

void TMessageListModel::SetSort(int column, bool descending)
{
    // Any column outside the table falls back to the date column.
    if (column < 0 || column >= kMessageColumnCount)
        column = kDateColumn;
    Column = column;
    Descending = descending;
    // The layout signals bracket the reorder, with the vertical sort hint.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    Sort();
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TMessageListModel::SetSenderMode(int mode)
{
    Sender = mode;
    // The sender mode changes the sender text, so a sort by sender is redone; otherwise only the
    // sender column is reported as changed.
    if (Column == kSenderColumn)
        SetSort(Column, Descending);
    else if (!Rows.empty())
        Q_EMIT dataChanged(index(0, kSenderColumn), index(rowCount() - 1, kSenderColumn));
}

void TMessageListModel::SetFontSize(int pointSize)
{
    FontSize = pointSize;
    if (!Rows.empty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, kMessageColumnCount - 1));
}

void TMessageListModel::Sort()
{
    // Text columns go to SortByText; the rest stable-sort a permutation with Compare, so equal
    // rows keep their order.
    if (IsTextColumn(Column)) {
        SortByText();
        return;
    }
    std::vector<std::size_t> order(Rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [this](std::size_t a, std::size_t b) { return Compare(Rows[a], Rows[b]) < 0; });
    Reorder(order);
}

void TMessageListModel::Reorder(std::vector<std::size_t>& order)
{
    // Rows are large: each is moved once, along the cycles of the order, with no second
    // list of them (whose fresh pages would cost more than the moves).
    for (std::size_t start = 0; start < order.size(); ++start) {
        // With order {2, 0, 1}, where slot i takes old row order[i], the cycle from 0 moves old
        // row 2 into slot 0, old row 1 into slot 2, then the saved old row 0 into slot 1. Each
        // visited entry becomes its own index, so later starts skip it.
        if (order[start] == start)
            continue;
        TMessageRow first = std::move(Rows[start]);
        std::size_t at = start;
        while (order[at] != start) {
            const std::size_t from = order[at];
            Rows[at] = std::move(Rows[from]);
            order[at] = at;
            at = from;
        }
        Rows[at] = std::move(first);
        order[at] = at;
    }
}

void TMessageListModel::SortByText()
{
    // Every row's text is read first, since the collation keys come from the shown texts.
    ReadMissingTexts(0, Rows.size());
    auto field = [this](const TMessageRow& row) -> const std::string& {
        return Column == kSenderColumn ? row.From : Column == kSubjectColumn ? row.Subject : row.Reason;
    };
    // Many rows share a text (a sender, a rule's reason): each distinct one is converted
    // and given its collation key once.
    std::unordered_map<std::string_view, std::uint32_t> distinct;
    std::vector<std::uint32_t> textOf(Rows.size());
    std::vector<QCollatorSortKey> keys;
    for (std::size_t i = 0; i < Rows.size(); ++i) {
        // The map's keys are views into the rows' own strings. They stay valid because Rows does
        // not change until Reorder, after the map's last use.
        const auto [at, added] = distinct.emplace(field(Rows[i]), static_cast<std::uint32_t>(keys.size()));
        if (added)
            keys.push_back(Collator.sortKey(DisplayText(Rows[i], Column)));
        textOf[i] = at->second;
    }
    // The keys' order as ranks; texts whose keys are equal (in case only different) share one.
    std::vector<std::uint32_t> byKey(keys.size());
    std::iota(byKey.begin(), byKey.end(), 0);
    std::sort(byKey.begin(), byKey.end(), [&](std::uint32_t a, std::uint32_t b) { return keys[a].compare(keys[b]) < 0; });
    std::vector<std::uint32_t> rank(keys.size());
    for (std::size_t k = 0; k < byKey.size(); ++k)
        rank[byKey[k]] = k > 0 && keys[byKey[k - 1]].compare(keys[byKey[k]]) == 0 ? rank[byKey[k - 1]]
                                                                                  : static_cast<std::uint32_t>(k);
    std::vector<std::size_t> order(Rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const std::uint32_t ra = rank[textOf[a]], rb = rank[textOf[b]];
        // Descending reverses only the rank comparison; rows of equal rank keep their order either
        // way.
        return Descending ? ra > rb : ra < rb;
    });
    Reorder(order);
}

int TMessageListModel::Compare(const TMessageRow& a, const TMessageRow& b) const
{
    int result = 0;
    switch (Column) {
    case kSizeColumn:
        // Sizes compare as numbers only when both are known; if either is -1, the shown texts are
        // collated instead.
        if (a.Size != -1 && b.Size != -1)
            result = (a.Size > b.Size) - (a.Size < b.Size);
        else
            result = Collator.compare(DisplayText(a, Column), DisplayText(b, Column));
        break;
    case kDateColumn:
        result = (a.DateSent > b.DateSent) - (a.DateSent < b.DateSent);
        break;
    case kSenderColumn:
    case kSubjectColumn:
    case kReasonColumn:
        result = Collator.compare(DisplayText(a, Column), DisplayText(b, Column));
        break;
    default: {
        // All other columns compare by the picture index their flags give.
        const int pa = FlagPictureIndex(Column, a.Flags), pb = FlagPictureIndex(Column, b.Flags);
        result = (pa > pb) - (pa < pb);
    }
    }
    // The result is cut to -1, 0 or 1 before descending flips it.
    result = (result > 0) - (result < 0);
    return Descending ? -result : result;
}
