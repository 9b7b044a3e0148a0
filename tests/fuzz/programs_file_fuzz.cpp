// The round trip of a programs file made of the input.
#include "record_round_trip.h"

#include "app/global_names.h"
#include "storage/programs_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TRecordRoundTrip trip(std::string("Data/") + kProgramsFileName, [] { return std::make_unique<TProgramsFile>(); });
    trip.Run(FuzzBytes(data, size));
    return 0;
}
