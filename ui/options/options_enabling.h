#pragma once
#include <string>

// Which controls of the options dialog a switch leaves on. Plain values in, plain
// values out, so the rules are tested without a window. A control that is off keeps
// its value and is saved unchanged.

struct TDisplayEnabling {
    bool ToolbarCaptions = false;
    bool AutoClose = false;        // the auto-close box
    bool AutoCloseSeconds = false;
};
TDisplayEnabling DisplayEnabling(bool showToolbar, bool popup, bool autoClose);

struct TCheckingEnabling {
    bool IntervalMinutes = false;
    bool TimeList = false; // the list and the time picker
    bool Add = false;
    bool UpdateDelete = false;
};
TCheckingEnabling CheckingEnabling(bool timeCheck, bool atSpecifiedTime, bool timeSelected);

struct TProxyEnabling {
    bool Http = false;            // address, port and the authentication box
    bool HttpCredentials = false;
    bool Mail = false;
    bool MailCredentials = false;
};
// mailProxyType: 0 none, 1 Socks 4, 2 Socks 4A, 3 Socks 5.
TProxyEnabling ProxyEnabling(bool useProxy, bool authentication, int mailProxyType, bool mailAuthentication);

// A recent view's settings changed so that its list must be filled again: the type
// changed, or it stayed "last days" (2) and the number of days changed.
bool RecentViewChanged(int oldType, int oldDays, int newType, int newDays);

// The HTTP proxy port as typed: a decimal integer of at least 0. False otherwise.
bool ParseProxyPort(const std::string& text, int& port);
