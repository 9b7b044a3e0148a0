// The new-version prompt: the information file that names the download and the news is
// not signed, so only web addresses become links; a path or another scheme stays text.
#include "ui/updates/new_version_dialog.h"
#include "updates/update_info_files.h"

#include "support/temp_home.h"
#include "support/widget_helpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

class TNewVersionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void OnlyWebAddressesAreLinks()
    {
        const struct {
            const char* address;
            bool link;
        } cases[] = {
            {"https://quorvix.example/quorvix-9.0.tar.gz", true},
            {"http://quorvix.example/news.html", true},
            {"HTTPS://quorvix.example/news.html", true},
            {"/usr/bin/xterm", false},
            {"file:///bin/sh", false},
            {"javascript:alert(1)", false},
            {"ftp://quorvix.example/quorvix.tar.gz", false},
            {"http:///etc/passwd", false},
            {"", false},
        };
        TTempHome home;
        for (const auto& c : cases) {
            const std::string path = home("suinfo.txt");
            WriteFileBytes(path, std::string("LatestSoftVersion=9.0.0\r\nFileURL=") + c.address + "\r\nNewsURL="
                                     + c.address + "\r\n");
            TSoftUpdatesInfoFile info;
            QVERIFY(info.Load(path));
            TfrmHasNewVersionPrompt prompt(info);
            for (const char* label : {"lblDownload", "lblNews"})
                QVERIFY2(Child<QLabel>(&prompt, label)->text().contains(QStringLiteral("<a href")) == c.link,
                         c.address);
            // The address itself is still shown.
            QCOMPARE(Child<QLineEdit>(&prompt, "edtFileURL")->text(), QString::fromLatin1(c.address));
        }
    }
};

QTEST_MAIN(TNewVersionTest)
#include "new_version_test.moc"
