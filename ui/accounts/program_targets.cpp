/*
 * Lists and checks the programs file's targets of one kind. A mail program's target is a
 * file-system path and goes through the path conversions; other kinds are code-page text.
 */
#include "ui/accounts/program_targets.h"

#include "storage/programs_file.h"
#include "ui/common/qt_text.h"
#include "ui/programs/program_rows.h"

QStringList ProgramTargets(std::uint8_t kind)
{
    QStringList targets;
    for (const TProgramRecord& entry : ProgramEntries(kind))
        targets << (kind == kMailProgramKind ? PathToQString(entry.Target) : ToQString(entry.Target));
    return targets;
}

bool SavingAddsProgram(std::uint8_t kind, const QString& target)
{
    std::int32_t id;
    // An empty target never adds an entry. Any other target is converted the way the file stores
    // it and looked up by kind, and found means nothing is added.
    return !target.isEmpty() && !TProgramsFile().FindProgramByTarget(kind, kind == kMailProgramKind ? PathFromQString(target) : FromQString(target), id);
}
