// The round trip of a default account properties file made of the input.
#include "record_round_trip.h"

#include "app/global_names.h"
#include "storage/default_account_properties_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TRecordRoundTrip trip(std::string("Data/") + kDefaultAccountPropertiesFileName,
                          [] { return std::make_unique<TDefaultAccountPropertiesFile>(); });
    trip.Run(FuzzBytes(data, size));
    return 0;
}
