#pragma once
#include "storage/program_record.h"

#include <cstdint>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

// The live entries of one kind of the programs file, in file order.
std::vector<TProgramRecord> ProgramEntries(std::uint8_t kind);
// Removes the row and selects the one now at its place, or else the last.
void DeleteRowAndSelectNext(QTreeWidget* list, QTreeWidgetItem* item);
