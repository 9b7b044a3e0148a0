#pragma once
#include <QStringList>

#include <cstdint>

// The targets of the programs file's entries of one kind, in file order.
QStringList ProgramTargets(std::uint8_t kind);

// Whether saving the target adds an entry to the programs file (a new mail program or
// web page, so the run and browse menus change).
bool SavingAddsProgram(std::uint8_t kind, const QString& target);
