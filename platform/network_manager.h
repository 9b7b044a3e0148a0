#pragma once
#include <string>
#include <vector>

// NetworkManager through its command-line client nmcli: the dial-up service of this
// platform. nmcli is found on PATH when the object is made and always run with an
// argument list, never through a shell, since connection names are outside input.
// Without nmcli every operation does nothing and returns false.
//
// The connections that dial are those of the types gsm, cdma and pppoe, and bluetooth
// connections of the dial-up networking kind (bluetooth.type dun). Texts are in the
// code page; nmcli speaks UTF-8.
class TNetworkManager {
public:
    TNetworkManager();

    bool IsAvailable() const { return !Program.empty(); }

    // NetworkManager reports full connectivity.
    bool IsOnline();
    // The names of the connections that dial, in nmcli's order.
    bool DialConnections(std::vector<std::string>& names);
    // The user name and password stored with the connection, as far as nmcli shows
    // them; empty when it shows none.
    bool StoredCredentials(const std::string& name, std::string& userName, std::string& password);
    // Activates the connection and waits until it is up. A given user name replaces the
    // stored one until NetworkManager restarts (never written to the profile); a given
    // password reaches nmcli in a private file, never on its command line.
    bool Up(const std::string& name, const std::string& userName, const std::string& password);
    bool Down(const std::string& name);

    // What nmcli said about the last failure.
    const std::string& LastErrorText() const { return ErrorText; }

private:
    // The setting that holds a connection's user name and password ("gsm", "pppoe");
    // empty for a connection that does not dial.
    std::string CredentialSetting(const std::string& name);
    bool Run(const std::vector<std::string>& args, std::string& output);

    std::string Program;
    std::string ErrorText;
};
