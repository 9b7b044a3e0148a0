#pragma once
#include <string>

// The proxy every POP3 and SMTP connection of a check goes through (the mail proxy of
// the settings). SOCKS 5 uses username/password authentication when Authentication is
// set; SOCKS 4 and 4A send the username as their user id.
struct TMailProxy {
    enum TType { None = 0, Socks4 = 1, Socks4A = 2, Socks5 = 3 };
    int Type = None;
    std::string Host;
    int Port = 1080;
    bool Authentication = false;
    std::string Username;
    std::string Password;
};

// The mail proxy as the settings file holds it now.
TMailProxy MailProxyFromSettings();
