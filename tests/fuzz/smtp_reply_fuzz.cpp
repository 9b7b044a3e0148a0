// The SMTP client's reply parsing: a loopback server answers a whole sending session
// (greeting, EHLO or HELO, AUTH LOGIN, MAIL, RCPT, DATA, QUIT) with the input's bytes.
#include "fuzz_home.h"
#include "reply_server.h"

#include "checking/abort_signal.h"
#include "checking/smtp_client.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static TReplyServer server;
    server.Serve(FuzzBytes(data, size));

    TAbortSignal abort;
    TSmtpClient smtp(abort);
    smtp.Connection().SetConnectTimeout(10000);
    smtp.Connection().SetReadTimeout(10000);
    if (smtp.Connect("127.0.0.1", server.Port(), false)) {
        if (smtp.OffersLogin())
            smtp.Login("bob", "secret");
        TOutgoingMessage message{"bob@example.com", {"alice@example.com", "carol@example.com"},
                                 "Subject: hi\r\n\r\n.hello\r\n"};
        smtp.Send(message);
        smtp.Send(message);
    }
    smtp.Quit();
    server.Finish();
    return 0;
}
