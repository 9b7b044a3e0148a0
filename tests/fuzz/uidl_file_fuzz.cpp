// The round trip of a UIDL file made of the input.
#include "record_round_trip.h"

#include "app/global_names.h"
#include "storage/uidl_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TRecordRoundTrip trip("Data/Mail/Uidl1.dat", [] { return std::make_unique<TUidlFile>(1); });
    trip.Run(FuzzBytes(data, size));
    return 0;
}
