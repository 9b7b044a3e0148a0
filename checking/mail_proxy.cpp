/*
 * Builds a TMailProxy from a freshly constructed settings object, copying its mail proxy type,
 * server, port, authentication flag, username and password.
 */
#include "checking/mail_proxy.h"

#include "app/settings.h"

TMailProxy MailProxyFromSettings()
{
    TSettings settings;
    TMailProxy proxy;
    proxy.Type = settings.MailProxyType();
    proxy.Host = settings.MailProxyServer();
    proxy.Port = settings.MailProxyPort();
    proxy.Authentication = settings.MailProxyAuthentication();
    proxy.Username = settings.MailProxyUsername();
    proxy.Password = settings.MailProxyPassword();
    return proxy;
}
