// The round trip of an inbox file made of the input (its rebuild also rebuilds the
// account's UIDL file).
#include "record_round_trip.h"

#include "app/global_names.h"
#include "storage/inbox_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TRecordRoundTrip trip("Data/Mail/Inbox1.dat", [] { return std::make_unique<TInboxFile>(1); });
    trip.Run(FuzzBytes(data, size));
    return 0;
}
