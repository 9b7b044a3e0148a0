// The first-use wizard on a home nobody set up: the mail program of a stand-in mailto
// handler, two accounts of the registry file, friends from a CSV file through the friend
// import wizard; then the main window has the accounts and the friends manager the
// friends, and the wizard runs again from the Help menu.
#include "filtering/home_setup.h"
#include "storage/default_account_properties_file.h"
#include "storage/default_account_properties_record.h"
#include "storage/programs_file.h"
#include "ui/import/first_use_wizard.h"
#include "ui/main/main_actions.h"
#include "ui/main/main_window.h"
#include "ui/main/message_views.h"

#include "support/modal_answerer.h"
#include "support/scoped_env.h"
#include "support/temp_home.h"
#include "support/widget_helpers.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QtTest>

#include <filesystem>
#include <sys/stat.h>

namespace {

QString PageOf(QWidget* wizard)
{
    return Child<QStackedWidget>(wizard, "pgsWizard")->currentWidget()->objectName();
}

std::string RegistryAccount(const char* key, const char* name, const char* host, const char* user)
{
    return std::string("[HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Account Manager\\Accounts\\") + key +
           "]\r\n\"Account Name\"=\"" + name + "\"\r\n\"POP3 Server\"=\"" + host + "\"\r\n\"POP3 User Name\"=\"" +
           user + "\"\r\n\"SMTP Email Address\"=\"" + user + "@example.com\"\r\n\r\n";
}

// An action for the friend import wizard: the CSV file as its source, then close.
TModalAnswerer::TAction ImportCsv(const std::string& csv)
{
    return [csv](QWidget* wizard) {
        Child<QRadioButton>(wizard, "optCsv")->setChecked(true);
        TModalAnswerer file([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            dialog->selectFile(QString::fromStdString(csv));
            static_cast<QDialog*>(dialog)->accept();
        });
        auto* next = Child<QPushButton>(wizard, "btnNext");
        QTimer::singleShot(0, next, [next] { next->click(); });
        QVERIFY(file.Wait());
        QCOMPARE(Child<QLabel>(wizard, "lblResult")->text(), QString::fromUtf8("已成功导入 2 个朋友邮件地址！"));
        next->click();
    };
}

} // namespace

class TFirstUseTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void EveryPageOnAnEmptyHomeThenAgainFromTheHelpMenu();
};

void TFirstUseTest::EveryPageOnAnEmptyHomeThenAgainFromTheHelpMenu()
{
    TTempHome home;
    // The system's side lives beside the home's data.
    auto system = [&](const std::string& relative) { return home("system/" + relative); };
    // The mailto handler as a stand-in xdg-mime reports it; no Thunderbird profile.
    std::filesystem::create_directories(system("bin"));
    std::filesystem::create_directories(system("share/applications"));
    std::filesystem::create_directories(system("opt/Mailer"));
    WriteFileBytes(system("bin/xdg-mime"), "#!/bin/sh\necho mailer.desktop\n");
    chmod(system("bin/xdg-mime").c_str(), 0755);
    const std::string mailer = system("opt/Mailer/mailer");
    WriteFileBytes(mailer, "");
    WriteFileBytes(system("share/applications/mailer.desktop"),
                   "[Desktop Entry]\nName=Mailer\nExec=" + mailer + " %u\n");
    TScopedEnv path("PATH", system("bin"));
    TScopedEnv dataHome("XDG_DATA_HOME", system("share"));
    TScopedEnv userHome("HOME", system(""));

    QVERIFY(PrepareHome());
    QVERIFY(!PrepareHome()); // the accounts file now exists: no second first use
    const std::string registry = home("Data/Registry.reg");
    const std::string header = "Windows Registry Editor Version 5.00\r\n\r\n";
    WriteFileBytes(registry, header + RegistryAccount("00000001", "Office", "pop.office.example", "bob") +
                                 RegistryAccount("00000002", "Home", "pop.home.example", "alice"));
    const std::string csv = system("people.csv");
    WriteFileBytes(csv, "Name,E-mail Address\r\nColin,colin@friends.example,x\r\nAnn,ann@friends.example,y\r\n");

    {
        TfrmFirstUseWizard wizard(nullptr, true);
        wizard.show();
        auto* next = Child<QPushButton>(&wizard, "btnNext");
        QVERIFY(!Child<QPushButton>(&wizard, "btnCancel")->isEnabled());
        QCOMPARE(PageOf(&wizard), QStringLiteral("tsWelcome"));
        next->click();

        // Every row unchecked: the system's default is still added, as the box asks.
        QCOMPARE(PageOf(&wizard), QStringLiteral("tsMailProgram"));
        auto* programs = Child<QTreeWidget>(&wizard, "lvwMailProgram");
        QVERIFY(programs->topLevelItemCount() >= 1);
        QCOMPARE(programs->topLevelItem(0)->text(0), QStringLiteral("Mailer"));
        QCOMPARE(programs->topLevelItem(0)->text(1), QString::fromStdString(mailer));
        for (int i = 0; i < programs->topLevelItemCount(); ++i)
            programs->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
        QCOMPARE(Child<QLabel>(&wizard, "lblDefaultMailProgram")->text(), QString::fromStdString(mailer));
        QVERIFY(Child<QCheckBox>(&wizard, "chkSetAsDefaultMailProgram")->isChecked());
        next->click();

        QCOMPARE(PageOf(&wizard), QStringLiteral("tsAccount"));
        auto* accounts = Child<QTreeWidget>(&wizard, "lvwAccount");
        QCOMPARE(accounts->topLevelItemCount(), 2);
        QCOMPARE(accounts->topLevelItem(0)->text(0), QStringLiteral("Office"));
        QCOMPARE(accounts->topLevelItem(1)->text(1), QStringLiteral("pop.home.example"));
        Child<QCheckBox>(&wizard, "chkSetAccountPasswordNow")->setChecked(false);
        // No address book: the friend import wizard opens on the way to the finish page.
        TModalAnswerer friends(ImportCsv(csv));
        QTimer::singleShot(0, next, [next] { next->click(); });
        QVERIFY(friends.Wait());

        QCOMPARE(PageOf(&wizard), QStringLiteral("tsFinish"));
        QCOMPARE(next->text(), QStringLiteral("关闭(&C)"));
        const QString summary = Child<QLabel>(&wizard, "lblFinish")->text();
        QVERIFY2(summary.contains(QStringLiteral("登记了 1 个邮件处理程序")), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("添加了 2 个邮件帐户")), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("导入了 2 个朋友邮件地址")), qPrintable(summary));
        next->click();
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        QCOMPARE(wizard.AddedAccounts().size(), std::size_t(2));
        QVERIFY(wizard.FriendsImported());
        QVERIFY(wizard.ProgramsChanged());
    }
    // The mailer is the default, also of the new accounts; the friends are in the user copy.
    std::int32_t id = -1;
    TProgramsFile programs;
    QVERIFY(programs.FindProgramByTarget(kMailProgramKind, mailer, id));
    QCOMPARE(programs.GetDefaultMailProgramId(), id);
    TDefaultAccountPropertiesRecord defaults;
    TDefaultAccountPropertiesFile().ReadRecord(defaults);
    QCOMPARE(defaults.General.MailProgram, mailer);
    const std::string userCopy = ReadFileBytes(home("Data/Filters.usr"));
    QVERIFY(userCopy.find("colin@friends.example") != std::string::npos);
    QVERIFY(userCopy.find("ann@friends.example") != std::string::npos);

    TfrmMain window;
    QCOMPARE(int(window.Views().Accounts().Ids().size()), 2);
    TModalAnswerer manager([](QWidget* modal) {
        QStringList shown;
        auto* list = modal->findChild<QTreeWidget*>("lvwFriend");
        QVERIFY(list);
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            shown << list->topLevelItem(i)->text(0);
        shown.sort();
        QCOMPARE(shown, QStringList({QStringLiteral("邮件地址 'ann@friends.example'"),
                                     QStringLiteral("邮件地址 'colin@friends.example'")}));
        static_cast<QDialog*>(modal)->reject();
    });
    window.Actions().RulesFriends->trigger();
    QVERIFY(manager.Wait());

    // Again from the Help menu: cancel is offered, the accounts already there are not,
    // and the window takes the new one.
    WriteFileBytes(registry, header + RegistryAccount("00000001", "Office", "pop.office.example", "bob") +
                                 RegistryAccount("00000003", "Club", "pop.club.example", "carol"));
    TModalAnswerer again([](QWidget* wizard) {
        QVERIFY(Child<QPushButton>(wizard, "btnCancel")->isEnabled());
        auto* next = Child<QPushButton>(wizard, "btnNext");
        // The mail program page comes only when the system has programs not yet added.
        while (PageOf(wizard) != QStringLiteral("tsAccount"))
            next->click();
        auto* accounts = Child<QTreeWidget>(wizard, "lvwAccount");
        QCOMPARE(accounts->topLevelItemCount(), 1);
        QCOMPARE(accounts->topLevelItem(0)->text(0), QStringLiteral("Club"));
        Child<QCheckBox>(wizard, "chkSetAccountPasswordNow")->setChecked(false);
        TModalAnswerer friends([](QWidget* importer) { Child<QPushButton>(importer, "btnCancel")->click(); });
        QTimer::singleShot(0, next, [next] { next->click(); });
        QVERIFY(friends.Wait());
        QCOMPARE(PageOf(wizard), QStringLiteral("tsFinish"));
        next->click();
    });
    window.Actions().HelpUseWizard->trigger();
    QVERIFY(again.Wait());
    QCOMPARE(int(window.Views().Accounts().Ids().size()), 3);
}

QTEST_MAIN(TFirstUseTest)
#include "first_use_test.moc"
