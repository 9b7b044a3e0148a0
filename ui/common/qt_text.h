#pragma once
#include <QString>

#include <initializer_list>
#include <string>

// The core keeps text as code-page bytes; the windows show and take QString.
QString ToQString(const std::string& codePageText);
std::string FromQString(const QString& text);
// A file-system path is bytes as the file system names them, never code-page text.
QString PathToQString(const std::string& path);
std::string PathFromQString(const QString& path);

// A numbered text of the string table, and the same with its %s/%d arguments filled.
// The arguments are screen text like the result: a stored code-page string goes through
// ToQString first, so a literal can never be taken for code-page bytes.
QString MessageText(int number);
QString MessageText(int number, std::initializer_list<QString> arguments);
// A named text of the string table.
QString NamedText(const std::string& name);
// The program's title: the caption of every message box.
QString AppTitle();
