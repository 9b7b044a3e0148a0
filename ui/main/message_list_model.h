#pragma once
#include "ui/main/kept_list.h"
#include "ui/main/message_row.h"

#include <QAbstractTableModel>
#include <QCollator>

#include <functional>
#include <span>
#include <vector>

// The message list: rows over records of inbox files, sorted by one column. An inbox
// may hold 100,000 records, so rows are plain values, texts are converted only for the
// rows on the screen, a fill sorts once and a row that arrives during a check is put in
// its sorted place.
class TMessageListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TMessageListModel(QObject* parent = nullptr);

    // Reads the rows' texts from their records (rows filled without them), all at once.
    using TTextReader = std::function<void(std::span<TMessageRow* const>)>;
    void SetTextReader(TTextReader reader) { ReadTexts = std::move(reader); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Replaces every row, sorted.
    void SetRows(std::vector<TMessageRow> rows);
    // Replaces every row by rows already in that order (sorted again only when the
    // list's order changed since).
    void SetRows(std::vector<TMessageRow> rows, const TListOrder& order);
    // Hands every row over and leaves the list empty.
    std::vector<TMessageRow> TakeRows();
    TListOrder Order() const { return {Column, Descending, Sender}; }
    // Inserts the row in its sorted place; returns its index.
    int InsertRow(const TMessageRow& row);
    void RemoveRowAt(int row);
    // The row of a record; -1 when it is not listed.
    int FindRow(std::int32_t accountId, std::int64_t position) const;
    const TMessageRow& Row(int row) const { return Rows[row]; }
    void SetRowFlags(int row, std::uint16_t flags);
    void SetRowRead(int row, bool read);
    // After the rules ran again: the record may have moved, the reason changed.
    void SetRowFiltered(int row, std::int64_t position, std::uint16_t flags, const std::string& reason);

    int SortColumn() const { return Column; }
    bool SortDescending() const { return Descending; }
    void SetSort(int column, bool descending);
    // 0 display name, 1 address, 2 both.
    void SetSenderMode(int mode);
    int SenderMode() const { return Sender; }
    // Font point size of the rows; 0 keeps the view's.
    void SetFontSize(int pointSize);

    // The texts the list shows in a column (empty for the picture columns).
    QString DisplayText(const TMessageRow& row, int column) const;

private:
    // Reads the texts of the rows in [from, to) that have none yet.
    void ReadMissingTexts(std::size_t from, std::size_t to) const;
    void Sort();
    // Puts Rows in the order (row order[i] goes to i); leaves order as the identity.
    void Reorder(std::vector<std::size_t>& order);
    // Text columns: rows ordered by one collation key per distinct text.
    void SortByText();
    // <0, 0, >0 in the sort column's order, direction included.
    int Compare(const TMessageRow& a, const TMessageRow& b) const;

    // Mutable: texts are read in when a row is first shown.
    mutable std::vector<TMessageRow> Rows;
    TTextReader ReadTexts;
    int Column = kDateColumn;
    bool Descending = true;
    int Sender = 0;
    int FontSize = 0;
    QCollator Collator;
};
