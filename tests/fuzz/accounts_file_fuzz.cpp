// The round trip of an accounts file made of the input.
#include "record_round_trip.h"

#include "app/global_names.h"
#include "storage/accounts_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TRecordRoundTrip trip(std::string("Data/") + kAccountsFileName, [] { return std::make_unique<TAccountsFile>(); });
    trip.Run(FuzzBytes(data, size));
    return 0;
}
