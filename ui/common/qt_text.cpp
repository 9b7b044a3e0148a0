/*
 * Converts between Qt strings and the core's code-page bytes by way of UTF-8, keeps file-system
 * paths on Qt's file-name encoding instead, and wraps string-table lookups so that they return
 * screen text.
 */
#include "ui/common/qt_text.h"

#include "app/app_info.h"
#include "app/string_table.h"
#include "platform/codec.h"

#include <QFile>

#include <vector>

QString ToQString(const std::string& codePageText)
{
    return QString::fromStdString(CodePageToUtf8(codePageText));
}

std::string FromQString(const QString& text)
{
    return Utf8ToCodePage(text.toStdString());
}

QString PathToQString(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string PathFromQString(const QString& path)
{
    // encodeName uses the local file-name encoding, the inverse of decodeName above.
    return QFile::encodeName(path).toStdString();
}

QString MessageText(int number)
{
    return ToQString(LoadMessageText(number));
}

QString MessageText(int number, std::initializer_list<QString> arguments)
{
    // The arguments become code-page bytes so FormatText can fill them into the code-page
    // template; the result is converted back once.
    std::vector<std::string> codePage;
    for (const QString& argument : arguments)
        codePage.push_back(FromQString(argument));
    return ToQString(FormatText(LoadMessageText(number), codePage));
}

QString NamedText(const std::string& name)
{
    return ToQString(LoadNamedText(name));
}

QString AppTitle()
{
    return ToQString(AppInfo().ProductName);
}
