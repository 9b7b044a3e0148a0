/*
 * Works out, from the switches' states alone and without touching any widget, which controls the
 * option pages enable. It also decides whether a recent-view choice changed and parses proxy port
 * text.
 */
#include "ui/options/options_enabling.h"

#include <charconv>

TDisplayEnabling DisplayEnabling(bool showToolbar, bool popup, bool autoClose)
{
    TDisplayEnabling e;
    e.ToolbarCaptions = showToolbar;
    e.AutoClose = popup;
    // The seconds need both switches: with the popup off and auto-close on, they stay disabled.
    e.AutoCloseSeconds = popup && autoClose;
    return e;
}

TCheckingEnabling CheckingEnabling(bool timeCheck, bool atSpecifiedTime, bool timeSelected)
{
    TCheckingEnabling e;
    e.IntervalMinutes = timeCheck;
    e.TimeList = atSpecifiedTime;
    e.Add = atSpecifiedTime;
    // Update and delete also need a selected time; Add needs only the switch.
    e.UpdateDelete = atSpecifiedTime && timeSelected;
    return e;
}

TProxyEnabling ProxyEnabling(bool useProxy, bool authentication, int mailProxyType, bool mailAuthentication)
{
    TProxyEnabling e;
    e.Http = useProxy;
    e.HttpCredentials = useProxy && authentication;
    // Any mail proxy type other than 0 enables the mail proxy fields.
    e.Mail = mailProxyType != 0;
    e.MailCredentials = e.Mail && mailAuthentication;
    return e;
}

bool RecentViewChanged(int oldType, int oldDays, int newType, int newDays)
{
    // Days count only when the old type was 2: (2, 7, 2, 14) gives true, and (1, 7, 1, 14) gives
    // false.
    return newType != oldType || (oldType == 2 && newDays != oldDays);
}

bool ParseProxyPort(const std::string& text, int& port)
{
    // Blanks around the number are allowed, a sign or anything else is not.
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    if (first == std::string::npos)
        return false;
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    int value = 0;
    // from_chars takes a leading minus, which the value check turns away. A plus sign, inner blank
    // or trailing text stops it early and fails stop == end, and overflow sets an error. For
    // example, " 8080 " gives 8080.
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end || value < 0)
        return false;
    port = value;
    return true;
}
