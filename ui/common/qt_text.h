#pragma once
#include <QString>

#include <initializer_list>
#include <string>

// The core keeps text as code-page bytes; the windows show and take QString.
QString ToQString(const std::string& codePageText);
std::string FromQString(const QString& text);

// A numbered text of the string table, and the same with its %s/%d arguments filled.
QString MessageText(int number);
QString MessageText(int number, std::initializer_list<std::string> arguments);
// A named text of the string table.
QString NamedText(const std::string& name);
// The program's title: the caption of every message box.
QString AppTitle();
