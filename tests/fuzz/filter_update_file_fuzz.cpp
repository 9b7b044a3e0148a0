// A downloaded filter-update file made of the input: checked, read record by record and
// merged into a fresh filters file, which must then open without a rebuild and scan.
#include "fuzz_home.h"

#include "app/file_stream.h"
#include "app/global_names.h"
#include "filtering/filters_file.h"
#include "filtering/filters_file_header.h"
#include "updates/filters_updates_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ClearFuzzHome();
    const std::string name = std::string(kUpdatesFolder) + "0000000107.dat";
    WriteHomeFile(name, FuzzBytes(data, size));
    const std::string path = FuzzHome() + name;

    TFiltersUpdatesFile::IsUsable(path);
    TFiltersUpdatesFile update(path);
    TFilterUpdateRecord record;
    for (update.First(); update.Next(record);) {
    }
    {
        TFiltersFile filters;
        update.MergeInto(filters);
    }

    TFiltersFileHeader header;
    TFileStream stream;
    stream.Open(FiltersFilePath(), TFileStream::TMode::Read);
    header.Read(stream);
    THeaderCheckResult result{};
    FuzzCheck(stream.Good() && header.Validate(result) && !result.OlderVersion,
              "a merged filters file opens without a rebuild");
    stream.Close();
    TFiltersFile filters;
    for (filters.First(); !filters.AtEnd(); filters.GoToNext()) {
        filters.ReadNext(filters.FilterRecord());
        FuzzCheck(filters.Stream.Good() && filters.FilterRecord().IsValid(), "a merged filters file scans cleanly");
    }
    return 0;
}
