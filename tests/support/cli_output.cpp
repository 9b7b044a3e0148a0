/*
 * Splits quorvix-cli output into rows of TAB-separated cells and looks for a whole line; an empty
 * line gives a row with no cells.
 */
#include "cli_output.h"

#include <sstream>

std::vector<std::vector<std::string>> OutputRows(const std::string& out)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');)
            fields.push_back(cell);
        rows.push_back(fields);
    }
    return rows;
}

bool HasOutputLine(const std::string& out, const std::string& line)
{
    // The prefixed newline lets the first line match; a last line without a trailing newline never
    // matches.
    return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
}
