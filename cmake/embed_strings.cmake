# Turns resources/strings.txt into a C++ source holding the file's bytes.
file(READ ${IN} content HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," content "${content}")
file(WRITE ${OUT} "// Generated from resources/strings.txt; do not edit.\n#include <cstddef>\nextern const char kStringTableData[] = {${content} 0};\nextern const std::size_t kStringTableSize = sizeof(kStringTableData) - 1;\n")
