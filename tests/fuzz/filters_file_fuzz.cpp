// The round trip of a filters file made of the input.
#include "record_round_trip.h"

#include "app/global_names.h"
#include "filtering/filters_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TRecordRoundTrip trip(std::string("Data/") + kFiltersFileName, [] { return std::make_unique<TFiltersFile>(); });
    trip.Run(FuzzBytes(data, size));
    return 0;
}
