/*
 * Builds a file dialog's filter string: each pair becomes "name (patterns)", string 1026 with (*)
 * always comes last, and ";;" joins them.
 */
#include "ui/common/file_filters.h"

#include "ui/common/qt_text.h"

#include <QStringList>

QString FileFilters(std::initializer_list<std::pair<QString, QString>> types)
{
    QStringList filters;
    for (const auto& [name, patterns] : types)
        filters << name + QStringLiteral(" (") + patterns + QLatin1Char(')');
    // Always appended, so with no pairs this is the only filter.
    filters << MessageText(1026) + QStringLiteral(" (*)");
    return filters.join(QStringLiteral(";;"));
}
