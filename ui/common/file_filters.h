#pragma once
#include <QString>

#include <initializer_list>
#include <utility>

// The type filters of a file dialog, named in Chinese: each (name, patterns) pair in
// order as "name (patterns)", then 所有文件 (*).
QString FileFilters(std::initializer_list<std::pair<QString, QString>> types);
