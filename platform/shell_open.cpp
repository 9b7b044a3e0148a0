#include "platform/shell_open.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

void ShellOpen(const std::string& target)
{
    const QString text = QFile::decodeName(QByteArray::fromStdString(target));
    if (text.isEmpty())
        return;
    QString program;
    QFileInfo file(text);
    if (file.isFile() && file.isExecutable())
        program = file.absoluteFilePath();
    else if (!text.contains(QLatin1Char('/')) && !text.contains(QLatin1Char(':')))
        program = QStandardPaths::findExecutable(text);
    if (!program.isEmpty()) {
        QProcess::startDetached(program, {});
        return;
    }
    // xdg-open rather than QDesktopServices: that one needs a GUI application object,
    // which quorvix-cli, whose checks open programs and pages too, does not have. On
    // this platform it is what QDesktopServices runs anyway.
    QString open = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!open.isEmpty())
        QProcess::startDetached(open, {text});
}
