// The change-password dialog (old password first, the new one twice, empty removes the
// protection) and the about box (addresses from the settings, the newest rules date).
#include "app/settings.h"
#include "storage/accounts_file.h"
#include "storage/program_password.h"
#include "ui/common/qt_text.h"
#include "ui/main/about_box.h"
#include "ui/main/password_dialog.h"

#include "support/modal_answerer.h"
#include "support/temp_home.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

// Each test slot gets a new TTempHome from init() and loses it in cleanup(), because QtTest calls
// these two around every test function.
class TPasswordAboutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        Home = std::make_unique<TTempHome>();
        // The object is built and destroyed inside init(), so only its constructor and destructor
        // have any effect here.
        TAccountsFile accounts; // the file that holds the password
    }
    void cleanup() { Home.reset(); }

    void SetChangeAndRemoveThePassword();
    void AboutBox();

private:
    // Fills the edits, presses OK and returns the text of the box it raised.
    static QString Press(TfrmPassword& dialog, const QString& old, const QString& fresh, const QString& repeat);

    std::unique_ptr<TTempHome> Home;
};

// The three edits are found by object name. The answerer is created before the click so that it is
// already waiting when the box opens. It writes the box's text into the local string through the
// pointer given to PressMessageBoxButton.
QString TPasswordAboutTest::Press(TfrmPassword& dialog, const QString& old, const QString& fresh,
                                  const QString& repeat)
{
    dialog.findChild<QLineEdit*>("edtOldPassword")->setText(old);
    dialog.findChild<QLineEdit*>("edtNewPassword")->setText(fresh);
    dialog.findChild<QLineEdit*>("edtRepeatPassword")->setText(repeat);
    QString text;
    TModalAnswerer ok(PressMessageBoxButton(QMessageBox::Ok, &text), 3000);
    dialog.findChild<QPushButton*>("btnOK")->click();
    ok.Wait();
    return text;
}

// The two blocks must run in this order: the second expects the password that the first one
// stored.
void TPasswordAboutTest::SetChangeAndRemoveThePassword()
{
    {
        // No password yet: straight to the new one; a mismatch changes nothing.
        TfrmPassword dialog;
        auto* pages = dialog.findChild<QStackedWidget*>("pgctrPassword");
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("tbshtNewPassword"));
        // A zero-delay timer fires only once exec() has started the dialog's event loop. That lets
        // the checks run while the modal dialog is open.
        QTimer::singleShot(0, &dialog, [&] {
            // "密码一" against "密码二" is a mismatch. It raises message 1001, and the stored password
            // is still the empty string.
            QCOMPARE(Press(dialog, "", "密码一", "密码二"), MessageText(1001));
            QCOMPARE(TProgramPassword().Get(), std::string());
            dialog.findChild<QLineEdit*>("edtNewPassword")->setText("密码一");
            dialog.findChild<QLineEdit*>("edtRepeatPassword")->setText("密码一");
            // With both new edits matching, this click accepts the dialog, which ends exec()
            // below.
            dialog.findChild<QPushButton*>("btnOK")->click();
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        // A fresh TProgramPassword reads back what the dialog stored.
        QCOMPARE(ToQString(TProgramPassword().Get()), QStringLiteral("密码一"));
    }
    {
        // The old one is asked first; an empty new one removes the protection.
        TfrmPassword dialog;
        auto* pages = dialog.findChild<QStackedWidget*>("pgctrPassword");
        // A password now exists, so the dialog opens on the old-password page instead of the
        // new-password one.
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("tbshtOldPassword"));
        QTimer::singleShot(0, &dialog, [&] {
            // A wrong old password raises message 1000 and leaves the dialog on the same page.
            QCOMPARE(Press(dialog, "wrong", "", ""), MessageText(1000));
            QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("tbshtOldPassword"));
            dialog.findChild<QLineEdit*>("edtOldPassword")->setText("密码一");
            dialog.findChild<QPushButton*>("btnOK")->click();
            QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("tbshtNewPassword"));
            // Press left both new edits empty, so accepting here stores an empty password.
            dialog.findChild<QPushButton*>("btnOK")->click();
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(TProgramPassword().Get(), std::string());
    }
}

void TPasswordAboutTest::AboutBox()
{
    // The later of the two dates wins whichever argument it is: 20 and 25 March give 25 March
    // either way round. kEmptyDate loses to any date, and two empty dates give kEmptyDate.
    TDateTime filters = 0, module = 0;
    TryEncodeDate(2004, 3, 20, filters);
    TryEncodeDate(2004, 3, 25, module);
    QCOMPARE(LatestFiltersDate(filters, module), module);
    QCOMPARE(LatestFiltersDate(module, filters), module);
    QCOMPARE(LatestFiltersDate(kEmptyDate, filters), filters);
    QCOMPARE(LatestFiltersDate(kEmptyDate, kEmptyDate), kEmptyDate);

    // Each about box is built only after the addresses it should show have been set.
    TSettings settings;
    {
        // No addresses set: their lines are left out, not shown empty.
        settings.SetHomePageURL("");
        settings.SetSupportAddress("");
        TfrmAbout bare;
        for (const char* name : {"lblWebsiteTitle", "lblWebsite", "lblEmailTitle", "lblEmail"})
            QVERIFY2(!bare.findChild<QLabel*>(name)->isVisibleTo(&bare), name);
        QCOMPARE(bare.findChild<QLabel*>("lblReleaseDate")->text(), QStringLiteral("2004-03-26"));
    }
    settings.SetHomePageURL("https://quorvix.example/");
    settings.SetSupportAddress("help@quorvix.example");
    TfrmAbout about;
    QVERIFY(about.windowTitle().startsWith(QStringLiteral("关于 ")));
    QVERIFY(about.findChild<QLabel*>("lblWebsite")->text().contains("https://quorvix.example/"));
    // The support address is shown as a mailto: link rather than bare text.
    QVERIFY(about.findChild<QLabel*>("lblEmail")->text().contains("mailto:help@quorvix.example"));
    QVERIFY(about.findChild<QLabel*>("lblWebsite")->isVisibleTo(&about));
    QVERIFY(!about.findChild<QLabel*>("lblLatestFiltersDate")->text().isEmpty());
    QCOMPARE(about.findChild<QLabel*>("lblProductName")->text(), AppTitle());
}

QTEST_MAIN(TPasswordAboutTest)
#include "password_about_test.moc"
