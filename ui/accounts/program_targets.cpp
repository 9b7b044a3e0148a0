#include "ui/accounts/program_targets.h"

#include "storage/programs_file.h"
#include "ui/common/qt_text.h"

QStringList ProgramTargets(std::uint8_t kind)
{
    QStringList targets;
    TProgramsFile programs;
    TProgramRecord program;
    programs.First();
    while (!programs.AtEnd()) {
        programs.ReadNext(program);
        if (!programs.Stream.Good() || !program.IsValid())
            break;
        if (program.Kind == kind)
            targets << ToQString(program.Target);
        programs.GoToNext();
    }
    programs.EndScan();
    return targets;
}

bool SavingAddsProgram(std::uint8_t kind, const QString& target)
{
    std::int32_t id;
    return !target.isEmpty() && !TProgramsFile().FindProgramByTarget(kind, FromQString(target), id);
}
