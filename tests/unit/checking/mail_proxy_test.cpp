/*
 * Checks that MailProxyFromSettings reads the mail proxy fields stored through TSettings. With a
 * fresh temporary home it gives no proxy on port 1080. After type 3, a server, a port,
 * authentication and credentials are set, it returns those values, with type 3 read as Socks5.
 */
#include "checking/mail_proxy.h"

#include "app/settings.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

TEST(MailProxy, ComesFromTheSettings)
{
    TTempHome home;
    TMailProxy none = MailProxyFromSettings();
    EXPECT_EQ(none.Type, TMailProxy::None);
    EXPECT_EQ(none.Port, 1080);

    {
        TSettings settings;
        settings.SetMailProxyType(3);
        settings.SetMailProxyServer("proxy.example.com");
        settings.SetMailProxyPort(1081);
        settings.SetMailProxyAuthentication(true);
        settings.SetMailProxyUsername("me");
        settings.SetMailProxyPassword("s3cret");
    }
    // This is read only after the TSettings object in the block above is destroyed, so the test
    // expects the values to outlive that object.
    TMailProxy proxy = MailProxyFromSettings();
    EXPECT_EQ(proxy.Type, TMailProxy::Socks5);
    EXPECT_EQ(proxy.Host, "proxy.example.com");
    EXPECT_EQ(proxy.Port, 1081);
    EXPECT_TRUE(proxy.Authentication);
    EXPECT_EQ(proxy.Username, "me");
    EXPECT_EQ(proxy.Password, "s3cret");
}
