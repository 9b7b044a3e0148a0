#pragma once
#include <QTreeWidgetItem>

// A list row that sorts by the text of one column without regard to case.
class TNameSortedItem : public QTreeWidgetItem {
public:
    TNameSortedItem(QTreeWidget* list, int nameColumn) : QTreeWidgetItem(list), NameColumn(nameColumn) {}
    bool operator<(const QTreeWidgetItem& other) const override
    {
        return text(NameColumn).compare(other.text(NameColumn), Qt::CaseInsensitive) < 0;
    }

private:
    int NameColumn;
};
