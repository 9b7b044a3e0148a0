/*
 * Helpers shared by the managers: reading the entries of one kind, and removing a row while
 * keeping a selection.
 */
#include "ui/programs/program_rows.h"

#include "storage/programs_file.h"

#include <QTreeWidget>

#include <algorithm>

std::vector<TProgramRecord> ProgramEntries(std::uint8_t kind)
{
    std::vector<TProgramRecord> entries;
    TProgramsFile programs;
    TProgramRecord entry;
    programs.First();
    while (!programs.AtEnd()) {
        programs.ReadNext(entry);
        // The scan stops at the first bad read or invalid entry; entries after it are not
        // returned.
        if (!programs.Stream.Good() || !entry.IsValid())
            break;
        if (entry.Kind == kind)
            entries.push_back(entry);
        programs.GoToNext();
    }
    programs.EndScan();
    return entries;
}

void DeleteRowAndSelectNext(QTreeWidget* list, QTreeWidgetItem* item)
{
    const int index = list->indexOfTopLevelItem(item);
    delete item;
    if (list->topLevelItemCount() > 0)
        list->setCurrentItem(list->topLevelItem(std::min(index, list->topLevelItemCount() - 1)));
}
