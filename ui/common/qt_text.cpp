#include "ui/common/qt_text.h"

#include "app/app_info.h"
#include "app/string_table.h"
#include "platform/codec.h"

QString ToQString(const std::string& codePageText)
{
    return QString::fromStdString(CodePageToUtf8(codePageText));
}

std::string FromQString(const QString& text)
{
    return Utf8ToCodePage(text.toStdString());
}

QString MessageText(int number)
{
    return ToQString(LoadMessageText(number));
}

QString MessageText(int number, std::initializer_list<std::string> arguments)
{
    return ToQString(FormatText(LoadMessageText(number), arguments));
}

QString NamedText(const std::string& name)
{
    return ToQString(LoadNamedText(name));
}

QString AppTitle()
{
    return ToQString(AppInfo().ProductName);
}
