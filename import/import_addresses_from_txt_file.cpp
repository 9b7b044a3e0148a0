/*
 * Scans each line of a text file with the message-text address scan and passes every address found
 * to Take, counting only those it accepts.
 */
#include "import/import_addresses_from_txt_file.h"

#include "app/file_stream.h"
#include "app/utilities.h"
#include "filtering/header_analysis.h"

int TImportAddressesFromTXTFile::Import(const std::string& source, bool add)
{
    StartRun();
    TFileStream file;
    // -1 when the file is missing or cannot be opened.
    if (!FileExists(source) || !file.Open(source, TFileStream::TMode::Read))
        return -1;
    int count = 0;
    for (std::string line; ReadLine(file, line);)
        for (const auto& address : ExtractAddresses(kMessageTextField, line, true, true))
            if (Take(address, add))
                ++count;
    Filters.Flush();
    return count;
}
