/*
 * Reads a CSV file into lines and guesses the address column from the second and third lines. Each
 * line after the header then offers one address to Take. A column that is still unknown is learned
 * from the first line that yields an address.
 */
#include "import/import_addresses_from_csv_file.h"

#include "app/file_stream.h"
#include "app/utilities.h"

#include <algorithm>

namespace {

constexpr int kUnknownColumn = -1;

std::string Trim(const std::string& text)
{
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    auto begin = std::find_if_not(text.begin(), text.end(), blank);
    auto end = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    return begin < end ? std::string(begin, end) : std::string();
}

std::string Unquote(const std::string& text)
{
    std::string t = Trim(text);
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"')
        return t.substr(1, t.size() - 2);
    return t;
}

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    for (std::size_t begin = 0, comma; (comma = line.find(',', begin)) != std::string::npos; begin = comma + 1)
        fields.push_back(Unquote(line.substr(begin, comma - begin)));
    return fields;
}

bool HasComma(const std::string& line)
{
    return line.find(',') != std::string::npos;
}

// The column at which both sample lines hold a valid address.
int AddressColumn(const std::string& second, const std::string& third)
{
    // When one sample line has a comma and the other does not, the comma-less one yields no
    // fields, so the column stays unknown.
    if (!HasComma(second) && !HasComma(third))
        return IsValidEmailAddress(Unquote(second)) && IsValidEmailAddress(Unquote(third)) ? 0 : kUnknownColumn;
    std::vector<std::string> a = Fields(second), b = Fields(third);
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (IsValidEmailAddress(a[i]) && IsValidEmailAddress(b[i]))
            return static_cast<int>(i);
    return kUnknownColumn;
}

} // namespace

int TImportAddressesFromCSVFile::Import(const std::string& source, bool add)
{
    StartRun();
    TFileStream file;
    // A missing, unreadable or empty file gives -1; the seek to the end only measures the size, so
    // reading starts again at 0.
    if (!FileExists(source) || !file.Open(source, TFileStream::TMode::Read) || file.SeekEnd() <= 0)
        return -1;
    file.Seek(0);
    std::vector<std::string> lines;
    for (std::string line; ReadLine(file, line);)
        lines.push_back(line);
    int column = AddressColumn(lines.size() > 1 ? lines[1] : std::string(), lines.size() > 2 ? lines[2] : std::string());
    int count = 0;
    // Starts at 1 to skip the header line.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string candidate;
        // A comma-less line counts as one address only while the column is 0 or unknown; with a
        // known later column it goes to the field search and yields nothing.
        if (!HasComma(lines[i]) && column <= 0) {
            candidate = Unquote(lines[i]);
            if (column == kUnknownColumn && IsValidEmailAddress(candidate))
                column = 0;
        } else {
            std::vector<std::string> fields = Fields(lines[i]);
            // The search starts at the column, clamped to the field count, and takes the first
            // valid address from there on.
            auto valid = std::find_if(fields.begin() + std::min<std::size_t>(std::max(column, 0), fields.size()),
                                      fields.end(), IsValidEmailAddress);
            if (valid != fields.end()) {
                candidate = *valid;
                if (column == kUnknownColumn)
                    column = static_cast<int>(valid - fields.begin());
            }
        }
        if (Take(candidate, add))
            ++count;
    }
    Filters.Flush();
    return count;
}
