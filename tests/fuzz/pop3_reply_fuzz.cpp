// The POP3 client's reply parsing: a loopback server answers a whole check session
// (greeting, login, STAT, UIDL, LIST, TOP, RETR, DELE, QUIT) with the input's bytes.
#include "fuzz_home.h"
#include "reply_server.h"

#include "checking/abort_signal.h"
#include "checking/pop3_client.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static TReplyServer server;
    server.Serve(FuzzBytes(data, size));

    TAbortSignal abort;
    TPop3Client pop3(abort);
    pop3.Connection().SetConnectTimeout(10000);
    pop3.Connection().SetReadTimeout(10000);
    if (pop3.Connect("127.0.0.1", server.Port(), false)) {
        pop3.Login("bob", "secret", size > 0 && (data[0] & 1));
        int count = 0;
        std::int64_t total = 0;
        pop3.Stat(count, total);
        std::vector<TUidlListEntry> listing;
        pop3.UidlListing(listing);
        std::string text;
        pop3.Uidl(1, text);
        std::int64_t messageSize = 0;
        pop3.List(1, messageSize);
        pop3.Top(1, 10, 4096, text);
        FuzzCheck(text.size() <= 4096, "TOP text within its limit");
        pop3.Retrieve(1, 65536, text);
        FuzzCheck(text.size() <= 65536, "RETR text within its limit");
        pop3.Delete(1);
    }
    pop3.Quit();
    server.Finish();
    return 0;
}
