// The rule-update window against an update server on loopback, with update files and a
// module made and signed by the maintainer's tools: four files announced, downloaded
// with progress and merged; cancel stops before the next file; a file signed by no one's
// key is refused and shown as failed.
#include "filtering/filters_dll_proxy.h"
#include "ui/common/qt_text.h"
#include "ui/main/main_actions.h"
#include "ui/main/main_window.h"
#include "ui/updates/update_commands.h"

#include "integration/update_test_server.h"
#include "support/modal_answerer.h"
#include "support/temp_home.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {

constexpr std::uint32_t kNewModuleVersion = 2099123101;

QString Status(QWidget* window)
{
    return window->findChild<QTextEdit*>("reStatus")->toPlainText();
}

QPushButton* Button(QWidget* window, const char* name)
{
    return window->findChild<QPushButton*>(name);
}

} // namespace

class TUpdatesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        Home = std::make_unique<TTempHome>();
        Server = std::make_unique<TUpdateTestServer>();
        QVERIFY2(Server->Started(), Server->Output().c_str());
        Server->Configure();
        QVERIFY(Server->PublishFilterUpdate(107, 2024050101, "--type 1 --condition 1 --value sale --action 2\n"));
        QVERIFY(Server->PublishFilterUpdate(108, 2024050201, "--type 1 --condition 1 --value lottery --action 3\n"));
        QVERIFY(Server->PublishFilterUpdate(109, 2024050301, "--type 1 --condition 1 --value 'free money' --action 3\n"));
        QVERIFY(Server->PublishModule(kNewModuleVersion));
        Server->Publish("update/luinfo.txt",
                        "LatestSoftVersion=1.0.0\r\nLatestFiltersVersion=109\r\nCanUpdateFiltersMinSoftVersion=1.0.0\r\n");
        Server->Publish("update/fduinfo.txt", "LatestFiltersDllDate=" + std::to_string(kNewModuleVersion) +
                                                  "\r\nCanUpdateFiltersDllMinSoftVersion=1.0.0\r\n");
    }
    void cleanup()
    {
        TFiltersDllProxy::ReleaseInstance();
        Server.reset();
        Home.reset();
    }

    void FourFilesDownloadedAndMerged();
    void CancelStopsBeforeTheNextFile();
    void UnsignedFileIsRefused();
    void CheckAtStartHoldsExitUntilItReports();

private:
    // Opens the window through Help's command; during opens with the window showing.
    void RunCommand(const std::function<void(QWidget* window)>& during);

    std::unique_ptr<TTempHome> Home;
    std::unique_ptr<TUpdateTestServer> Server;
};

void TUpdatesTest::RunCommand(const std::function<void(QWidget* window)>& during)
{
    QWidget owner;
    TUpdateCommands commands(owner);
    TModalAnswerer window([&](QWidget* dialog) { during(dialog); }, 120000);
    commands.FilterUpdate();
    QVERIFY(window.Answered());
}

void TUpdatesTest::FourFilesDownloadedAndMerged()
{
    QString done;
    RunCommand([&](QWidget* window) {
        QCOMPARE(window->windowTitle(), QStringLiteral("从网上更新邮件规则"));
        QCOMPARE(window->findChild<QLabel*>("lblFileCount")->text(), QStringLiteral("4"));
        int fileProgress = 0;
        connect(window->findChild<QProgressBar*>("pgbrFile"), &QProgressBar::valueChanged, this,
                [&](int value) { fileProgress = std::max(fileProgress, value); });
        {
            TModalAnswerer box(PressMessageBoxButton(QMessageBox::Ok, &done), 120000);
            Button(window, "btnStart")->click();
        }
        QVERIFY(fileProgress > 0);
        auto* all = window->findChild<QProgressBar*>("pgbrAll");
        QCOMPARE(all->value(), all->maximum());
        const QString status = Status(window);
        for (const char* line : {"已成功处理邮件规则更新库 0000000107.dat 。", "已成功处理邮件规则更新库 0000000109.dat 。",
                                 "已成功处理邮件规则动态链接库 Filters.so 。"})
            QVERIFY2(status.contains(QString::fromUtf8(line)), qPrintable(status));
        QCOMPARE(Button(window, "btnStart")->text(), QStringLiteral("关闭(&C)"));
        QVERIFY(!Button(window, "btnCancel")->isEnabled());
        Button(window, "btnStart")->click();
    });
    QCOMPARE(done, QStringLiteral("更新邮件规则完毕！"));
    QCOMPARE(TFiltersDllProxy::Instance().ModuleVersion(), kNewModuleVersion);
}

void TUpdatesTest::CancelStopsBeforeTheNextFile()
{
    RunCommand([&](QWidget* window) {
        auto* status = window->findChild<QTextEdit*>("reStatus");
        std::unique_ptr<TModalAnswerer> yes;
        QString question;
        connect(status, &QTextEdit::textChanged, this, [&] {
            if (yes || !Status(window).contains(QStringLiteral("已成功处理邮件规则更新库 0000000107.dat 。")))
                return;
            yes = std::make_unique<TModalAnswerer>(PressMessageBoxButton(QMessageBox::Yes, &question));
            QTimer::singleShot(0, window, [window] { Button(window, "btnCancel")->click(); });
        });
        Button(window, "btnStart")->click();
        QVERIFY(yes && yes->Answered());
        QCOMPARE(question, QStringLiteral("确实要取消其后的更新邮件规则的操作吗？"));
    });
    QCOMPARE(Server->Requests("update/0000000107.dat"), 1);
    QCOMPARE(Server->Requests("update/0000000109.dat"), 0);
    QCOMPARE(Server->Requests("update/filtersdll.dat"), 0);
}

void TUpdatesTest::UnsignedFileIsRefused()
{
    QVERIFY(Server->SignWithOtherKey("update/0000000108.dat"));
    QString done;
    RunCommand([&](QWidget* window) {
        {
            TModalAnswerer box(PressMessageBoxButton(QMessageBox::Ok, &done), 120000);
            Button(window, "btnStart")->click();
        }
        const QString status = Status(window);
        QVERIFY2(status.contains(QStringLiteral("已成功处理邮件规则更新库 0000000107.dat 。")), qPrintable(status));
        QVERIFY2(status.contains(QStringLiteral("失败")), qPrintable(status));
        QVERIFY2(!status.contains(QStringLiteral("已成功处理邮件规则更新库 0000000108.dat 。")), qPrintable(status));
        Button(window, "btnStart")->click();
    });
    QCOMPARE(done, QStringLiteral("更新邮件规则完毕！"));
    QCOMPARE(Server->Requests("update/0000000109.dat"), 0);
}

// The window asks the server at start: Exit stays off until the answer, which finds rules
// to fetch and opens the rule-update window.
void TUpdatesTest::CheckAtStartHoldsExitUntilItReports()
{
    bool exitWhileChecking = true;
    QString title;
    TModalAnswerer window([&](QWidget* dialog) {
        title = dialog->windowTitle();
        Button(dialog, "btnCancel")->click();
    }, 60000);
    TfrmMain main;
    exitWhileChecking = main.Actions().FileExit->isEnabled();
    QVERIFY(window.Wait());
    QVERIFY(!exitWhileChecking);
    QCOMPARE(title, QStringLiteral("从网上更新邮件规则"));
    QVERIFY(main.Actions().FileExit->isEnabled());
}

QTEST_MAIN(TUpdatesTest)
#include "updates_test.moc"
