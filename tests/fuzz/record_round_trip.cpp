/*
 * Checks a data file's round trip. The input is written as the file, its records are scanned, the
 * file is rebuilt and scanned again. It then checks that the rebuild kept only records that were
 * already there, that the header validates without another rebuild, and that a new opener scans
 * the same records. Records are compared by the bytes Write produces, which RecordBytes gets
 * through a scratch file.
 */
#include "record_round_trip.h"

#include "app/file_stream.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

std::string RecordBytes(TDataFileRecord& record)
{
    const std::string scratch = FuzzHome() + "record.bin";
    TFileStream stream;
    stream.Open(scratch, TFileStream::TMode::CreateTruncate);
    record.Write(stream);
    stream.Close();
    return FileBytes(scratch);
}

TRecordRoundTrip::TRecordRoundTrip(const std::string& relative, TOpen open)
    : Relative(relative), Path(FuzzHome() + relative), Open(std::move(open))
{
}

std::vector<std::string> TRecordRoundTrip::Scan(TDataFile& file)
{
    std::vector<std::string> records;
    if (auto* many = dynamic_cast<TDataFileWithManyRecords*>(&file)) {
        for (many->First(); !many->AtEnd(); many->GoToNext()) {
            many->ReadNext(*many->Record);
            if (many->Stream.Good() && many->Record->IsValid())
                records.push_back(RecordBytes(*many->Record));
        }
        many->EndScan();
    } else {
        // A file of neither kind throws std::bad_cast here.
        auto& single = dynamic_cast<TDataFileWithSingleRecord&>(file);
        single.ReadRecord(*single.Record);
        // A damaged record stands for the defaults, which replace it.
        if (!single.Stream.Good() || !single.Record->IsValid())
            static_cast<TSingleRecordDataFileRecord&>(*single.Record).SetDefaults();
        records.push_back(RecordBytes(*single.Record));
    }
    return records;
}

void TRecordRoundTrip::Run(std::string_view input)
{
    if (input.empty())
        return;
    ClearFuzzHome();
    // Opening on an empty home makes a fresh file. The temporary opener is destroyed at the end of
    // this statement, after the clone, so fresh reads a closed file.
    std::unique_ptr<TDataFileHeader> prototype = Open()->Header->Clone();
    std::string fresh = FileBytes(Path);
    ClearFuzzHome();
    // The low bit of the first byte chooses the form. If set, the rest is the whole file; if
    // clear, the rest follows the fresh file's first HeaderSize bytes. For example, a first byte
    // of 0x02 puts a valid header ahead of the remaining input.
    bool whole = input[0] & 1;
    input.remove_prefix(1);
    std::string bytes(input);
    if (!whole)
        bytes = fresh.substr(0, static_cast<std::size_t>(prototype->HeaderSize)) + bytes;
    WriteHomeFile(Relative, bytes);

    std::vector<std::string> before, after;
    {
        // The file is closed at the end of this scope, before the checks below open it again.
        std::unique_ptr<TDataFile> file = Open();
        before = Scan(*file);
        THeaderCheckResult none{};
        file->Rebuild(none);
        after = Scan(*file);
    }
    // A rebuild may drop records, but it never adds or changes one.
    FuzzCheck(after.size() <= before.size(), "a rebuild adds no record");
    for (const std::string& record : after)
        FuzzCheck(std::find(before.begin(), before.end(), record) != before.end(),
                  "a rebuilt file holds only records of the file before");

    std::unique_ptr<TDataFileHeader> header = prototype->Clone();
    TFileStream stream;
    stream.Open(Path, TFileStream::TMode::Read);
    header->Read(stream);
    THeaderCheckResult result{};
    FuzzCheck(stream.Good() && header->Validate(result) && !result.OlderVersion,
              "a rebuilt file opens without a rebuild");
    stream.Close();
    std::unique_ptr<TDataFile> again = Open();
    // A fresh opener must not rebuild again or lose records, so its scan must match the one taken
    // just after the rebuild.
    FuzzCheck(Scan(*again) == after, "the next opener scans the rebuilt records");
}
