#pragma once
#include <QTreeWidget>

#include <cstdint>
#include <vector>

class TFilterRecord;
class TSettings;

// Where a list keeps its sort choice in the settings: the column key and the family of
// per-column direction keys.
struct TSortKeys {
    int (TSettings::*Column)() const;
    void (TSettings::*SetColumn)(const int&);
    int (TSettings::*Direction)(int) const;
    void (TSettings::*SetDirection)(int, const int&);
};

// One list of the filters or friends manager: a row per record of its kind carrying
// the record's position, sorted by the column the user chose last (kept in the
// settings; the last column of the rules' lists is a count and sorts as a number).
class TRuleList : public QTreeWidget {
    Q_OBJECT
public:
    // kind: the filter type of the rows (for friends any of 9–11).
    TRuleList(QWidget* parent, std::uint8_t kind, const QStringList& columns, const TSortKeys& keys);

    std::uint8_t Kind() const { return ListKind; }
    // Adds or refreshes the row of the record (by its position); the row.
    QTreeWidgetItem* SetRow(const TFilterRecord& record);
    QTreeWidgetItem* RowOf(std::int64_t position) const;
    static std::int64_t PositionOf(const QTreeWidgetItem* row);
    std::int64_t SelectedPosition() const;
    // Sorts by the sort choice; selects the row and scrolls it into view.
    void Resort();
    void SelectRow(QTreeWidgetItem* row);
    // Removes the selected row and selects the one now at its index, else the last.
    void RemoveSelectedRow();
    // The list's font: the desktop's enlarged by 2 points per FontSize step.
    void ApplyFontSize();

private:
    void HeaderClicked(int column);

    std::uint8_t ListKind;
    TSortKeys Keys;
    int SortColumn = 0;
    std::vector<bool> Descending;
};
