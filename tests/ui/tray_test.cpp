// The tray icon through a fake tray host: its menu's rules, the pictures a batch puts
// in it, the window hidden in the tray getting the new-mail state, restore on a click,
// the close box hiding to the tray, and the task bar where no tray exists.
#include "app/settings.h"
#include "checking/check_account_results.h"
#include "checking/check_accounts.h"
#include "storage/accounts_file.h"
#include "ui/common/qt_text.h"
#include "ui/main/command_rules.h"
#include "ui/main/main_actions.h"
#include "ui/main/main_window.h"
#include "ui/main/message_views.h"
#include "ui/main/new_mail_prompt.h"
#include "ui/main/tray_icon.h"

#include "integration/test_server.h"
#include "support/fake_tray_host.h"
#include "support/temp_home.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QScreen>
#include <QtTest>

#include <memory>

class TTrayTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test gets a new TTempHome, so nothing a test writes under the home carries into the
    // next one.
    void init() { Home = std::make_unique<TTempHome>(); }
    // Drops both per test; Server stays null in tests that never call StartServer, and resetting a
    // null unique_ptr does nothing.
    void cleanup()
    {
        Home.reset();
        Server.reset();
    }

    void MenuRules();
    void NewMailPicturesByKindAndSetting();
    void HiddenWindowGetsTheNewMailState();
    void CloseBoxHidesToTheTray();
    void MinimisedWindowLivesInTheTray();
    void WithoutATrayTheTaskBar();
    void PromptPositions();
    void PromptCountsDownFromTheBatchEnd();

private:
    // Returns the id of the account "Work", served by a scripted POP3 server holding three
    // messages, or -1 if the server or the account could not be set up.
    std::int32_t StartServer();

    std::unique_ptr<TTempHome> Home;
    std::unique_ptr<TTestServer> Server;
};

std::int32_t TTrayTest::StartServer()
{
    const int port = FreePort();
    std::string messages;
    // Builds a comma-separated list of quoted message paths; the first entry gets no separator
    // because the string is still empty then.
    for (const char* n : {"0001", "0002", "0027"})
        messages += std::string(messages.empty() ? "" : ", ") + "\"" + QUORVIX_TEST_DATA + "/pop3/" + n + ".eml\"";
    const std::string config = (*Home)("pop3.json");
    WriteFileBytes(config, R"({"user": "bob", "password": "secret", "messages": [)" + messages + R"(], "rules": []})");
    // The server gets its port and the JSON config as arguments; Server is set before the Started
    // check, so callers can still print its output on failure.
    Server = std::make_unique<TTestServer>("pop3-scripted.sh", std::vector<std::string>{std::to_string(port), config});
    if (!Server->Started())
        return -1;
    // The password travels on stdin with a trailing newline, matching the one the scripted server
    // expects in its config.
    const TRunResult added =
        RunCli(Home->Folder(), {"account", "add", "--name", "Work", "--host", "127.0.0.1", "--port", std::to_string(port),
                                "--user", "bob", "--password-stdin", "--read-mode", "3"},
               "secret\n");
    if (added.ExitCode != 0)
        return -1;
    // FindIdByName's result is not checked here: if no account is found, id stays -1, which
    // callers reject the same way as a failed start.
    std::int32_t id = -1;
    TAccountsFile().FindIdByName("Work", id);
    return id;
}

void TTrayTest::MenuRules()
{
    const struct {
        const char* Name;
        int Accounts;
        bool Busy, Running, Ready, Hidden, Active, ExitEnabled;
        // Expected lists the eight TrayCommands fields in the order of the trailing comment, so
        // each row reads as eight flags in that order.
        TTrayCommands Expected; // check all, stop, open shown, open, close shown, close, exit, options
    } cases[] = {
        {"shown, idle", 1, false, false, true, false, true, true, {true, false, false, false, true, true, true, true}},
        {"shown, not in front", 1, false, false, true, false, false, true, {true, false, false, false, true, false, false, false}},
        {"shown, checking", 1, false, true, true, false, true, true, {true, true, false, false, true, true, true, false}},
        {"shown, update check at start", 1, true, false, true, false, true, false,
         {false, false, false, false, true, true, false, false}},
        {"hidden", 1, false, false, true, true, false, true, {true, false, true, true, false, false, true, true}},
        {"hidden, dialog open", 1, false, false, false, true, false, true, {false, false, true, false, false, false, false, false}},
        {"no accounts", 0, false, false, true, true, false, true, {false, false, true, true, false, false, true, true}},
    };
    // Each row fills a fresh TTrayContext, so no flag leaks from the previous case.
    for (const auto& c : cases) {
        TTrayContext context;
        context.Commands.ActiveAccounts = c.Accounts;
        context.Commands.Busy = c.Busy;
        context.Commands.CheckRunning = c.Running;
        context.Ready = c.Ready;
        context.Hidden = c.Hidden;
        context.WindowActive = c.Active;
        context.ExitEnabled = c.ExitEnabled;
        const TTrayCommands t = TrayCommands(context);
        const auto& e = c.Expected;
        // All eight fields are compared in one condition, so a failure names the case but not the
        // field.
        QVERIFY2(t.CheckAll == e.CheckAll && t.Stop == e.Stop && t.OpenShown == e.OpenShown && t.Open == e.Open &&
                     t.CloseShown == e.CloseShown && t.Close == e.Close && t.Exit == e.Exit && t.Options == e.Options,
                 c.Name);
    }
}

void TTrayTest::NewMailPicturesByKindAndSetting()
{
    // Builds a results record from the four new-mail counts; the other fields keep their defaults.
    const auto batch = [](int fresh, int friends, int suspicious, int spam) {
        TCheckAccountResults results;
        results.NewCount = fresh;
        results.NewFromFriendsCount = friends;
        results.NewSuspiciousCount = suspicious;
        results.NewSpamCount = spam;
        return results;
    };
    // Expected is a bit mask: plain new mail gives bit 1 with a schedule and bit 2 without, spam
    // only gives bit 5, and friends plus suspicious gives bits 3 and 4. ReportType 1 keeps only
    // bit 1 even when all kinds are counted, 2 gives 0, and a batch with nothing new gives 0.
    const struct {
        const char* Name;
        TCheckAccountResults Batch;
        bool Scheduled;
        int ReportType;
        int Expected;
    } cases[] = {
        {"new mail", batch(2, 0, 0, 0), true, 0, 1 << 1},
        {"new mail, no schedule", batch(2, 0, 0, 0), false, 0, 1 << 2},
        {"spam only", batch(1, 0, 0, 1), true, 0, 1 << 5},
        {"friends and suspicious", batch(3, 1, 1, 0), true, 0, 1 << 3 | 1 << 4},
        {"new mail only", batch(3, 1, 1, 1), true, 1, 1 << 1},
        {"nothing reported", batch(3, 1, 1, 1), true, 2, 0},
        {"nothing new", batch(0, 0, 0, 0), true, 0, 0},
    };
    for (const auto& c : cases)
        QVERIFY2(NewMailPictures(c.Batch, c.Scheduled, c.ReportType) == c.Expected, c.Name);
}

// Started minimised: hidden in the tray; a batch with new mail gives the new-mail state
// with its count; a click restores the window and the idle state.
void TTrayTest::HiddenWindowGetsTheNewMailState()
{
    const std::int32_t id = StartServer();
    QVERIFY2(id >= 0, Server->Output().c_str());
    // Set before the window is built, so the window starts hidden in the tray.
    TSettings().SetMinimizeOnStartup(true);
    // Declared before the window, so the fake tray exists while the window is built and outlives
    // it.
    TFakeTrayScope tray;
    TfrmMain window;
    QVERIFY(tray.Host && tray.Host->Visible);
    QVERIFY(window.HiddenInTray());
    QCOMPARE(window.Tray().State(), TTrayState::Idle);
    QCOMPARE(tray.Host->Hint, MessageText(1382, {AppTitle()}));
    QCOMPARE(tray.Host->Menu, window.Actions().TrayMenu);

    window.Scheduler().Check({TCheckAccountParas(id, true, false)});
    QCOMPARE(window.Tray().State(), TTrayState::Checking);
    QVERIFY(QTest::qWaitFor([&] { return !window.CheckRunning(); }, 60000));
    QCOMPARE(window.Tray().State(), TTrayState::NewMail);
    // The count is "3" because StartServer serves three messages.
    QCOMPARE(tray.Host->Hint, MessageText(1122, {AppTitle(), "3"}));
    QVERIFY(window.Tray().FrameCount() >= 2);
    const int changes = tray.Host->IconChanges;
    // Three or more further icon changes within 5 s show the icon cycling through its frames, not
    // just changing once.
    QVERIFY(QTest::qWaitFor([&] { return tray.Host->IconChanges > changes + 2; }, 5000)); // it animates

    // PopupMessageBoxWhenNewMailComes is on: the prompt tells about the account.
    QPointer<TfrmNewMailPrompt> prompt = window.NewMailPrompt();
    QVERIFY(prompt);
    QCOMPARE(prompt->Lines(), MessageText(1121, {"Work", "3"}));
    QVERIFY(prompt->Counting());

    // Emitting aboutToShow updates the menu items as a real popup would; while hidden, Open shows
    // and Close doesn't, as in MenuRules' "hidden" row.
    Q_EMIT window.Actions().TrayMenu->aboutToShow();
    QVERIFY(window.Actions().TrayOpen->isVisible() && !window.Actions().TrayClose->isVisible());
    tray.Host->Clicked();
    QVERIFY(window.isVisible());
    QVERIFY(!window.HiddenInTray());
    QCOMPARE(window.Tray().State(), TTrayState::Idle);
    // The QPointer turns null once the prompt is deleted, so waiting for null proves the prompt is
    // gone, not merely hidden.
    QVERIFY(QTest::qWaitFor([&] { return prompt.isNull(); }, 2000)); // restoring closed it
    window.ExitProgram();
    QCOMPARE(window.Tray().State(), TTrayState::Exiting);
}

void TTrayTest::CloseBoxHidesToTheTray()
{
    TFakeTrayScope tray;
    TfrmMain window;
    int exited = 0;
    // Counts Exited signals, so the test can tell hiding from quitting.
    connect(&window, &TfrmMain::Exited, this, [&] { ++exited; });
    window.show();
    QVERIFY(!window.HiddenInTray());
    // The close box hides the window to the tray without emitting Exited.
    window.close();
    QVERIFY(!window.isVisible());
    QVERIFY(window.HiddenInTray());
    QCOMPARE(exited, 0);
    window.Actions().TrayOpen->trigger();
    QVERIFY(window.isVisible());
    // FileClose also hides rather than exits; only TrayExit below emits Exited, and exactly once.
    window.Actions().FileClose->trigger();
    QVERIFY(window.HiddenInTray());
    window.Actions().TrayExit->trigger();
    QCOMPARE(exited, 1);
}

// The minimise button hides the window in the tray like 关闭: no task-bar button stays,
// the tray menu offers 打开, 选项 and 退出, a batch with new mail gives the new-mail state
// and the prompt, and a click on the icon brings the window back.
void TTrayTest::MinimisedWindowLivesInTheTray()
{
    const std::int32_t id = StartServer();
    QVERIFY2(id >= 0, Server->Output().c_str());
    TFakeTrayScope tray;
    TfrmMain window;
    window.show();
    // The minimise is requested only once the window is on screen; the window then disappears
    // within 2 s and counts as hidden in the tray.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.setWindowState(window.windowState() | Qt::WindowMinimized);
    QVERIFY(QTest::qWaitFor([&] { return !window.isVisible(); }, 2000));
    QVERIFY(window.HiddenInTray());

    TMainActions& a = window.Actions();
    // While minimised into the tray, the menu offers Open but not Close, and Options and Exit stay
    // enabled.
    Q_EMIT a.TrayMenu->aboutToShow();
    QVERIFY(a.TrayOpen->isVisible() && a.TrayOpen->isEnabled());
    QVERIFY(!a.TrayClose->isVisible());
    QVERIFY(a.TrayOptions->isEnabled());
    QVERIFY(a.TrayExit->isEnabled());

    window.Scheduler().Check({TCheckAccountParas(id, true, false)});
    QVERIFY(QTest::qWaitFor([&] { return !window.CheckRunning(); }, 60000));
    QCOMPARE(window.Tray().State(), TTrayState::NewMail);
    QPointer<TfrmNewMailPrompt> prompt = window.NewMailPrompt();
    QVERIFY(prompt);

    tray.Host->Clicked();
    QVERIFY(window.isVisible());
    // Restoring from the tray also clears the minimised state, not only the hidden one.
    QVERIFY(!window.isMinimized());
    QVERIFY(!window.HiddenInTray());
    QVERIFY(QTest::qWaitFor([&] { return prompt.isNull(); }, 2000));
}

// No tray: start-minimised leaves a window on the task bar, Close minimises, the close
// box ends the program.
void TTrayTest::WithoutATrayTheTaskBar()
{
    TSettings().SetMinimizeOnStartup(true);
    // The false argument gives a scope without a tray, so start-minimised must not hide the window
    // into a tray.
    TFakeTrayScope tray(false);
    TfrmMain window;
    int exited = 0;
    connect(&window, &TfrmMain::Exited, this, [&] { ++exited; });
    QVERIFY(!window.HiddenInTray());
    window.show();
    // Without a tray, FileClose minimises to the task bar instead of hiding.
    window.Actions().FileClose->trigger();
    QVERIFY(QTest::qWaitFor([&] { return window.isMinimized(); }, 2000));
    QVERIFY(!window.HiddenInTray());
    // Here the close box ends the program: Exited fires once.
    window.close();
    QCOMPARE(exited, 1);
}

void TTrayTest::PromptPositions()
{
    // Work area origin (10,20), size 1000×700, prompt 300×200. Code 0 centres:
    // 10+(1000−300)/2=360, 20+(700−200)/2=270. Codes 1–4 are the corners: right x 10+1000−300=710,
    // bottom y 20+700−200=520. The unknown code 9 falls back to the centre.
    const QRect work(10, 20, 1000, 700);
    const QSize size(300, 200);
    const struct {
        int Code;
        QPoint Expected;
    } cases[] = {{0, {360, 270}}, {1, {10, 20}}, {2, {710, 20}}, {3, {710, 520}}, {4, {10, 520}}, {9, {360, 270}}};
    for (const auto& c : cases)
        QCOMPARE(PromptPosition(c.Code, work, size), c.Expected);
}

// Lines gather in one prompt; its countdown starts only when the batch ends; when it
// has closed no prompt comes back in the same batch. Its settings are saved at once, and
// "右下角" puts it flush with the work area's corner.
void TTrayTest::PromptCountsDownFromTheBatchEnd()
{
    TSettings settings;
    // Auto-close after 1 s with position type 3, the bottom-right corner in PromptPositions.
    settings.SetNewMailPromptWindowAutoClose(true);
    settings.SetNewMailPromptWindowAutoCloseSeconds(1);
    settings.SetNewMailPromptWindowPositionType(3);
    TFakeTrayScope tray;
    TfrmMain window;
    // Opening must be allowed first; after that, lines added to the window gather in one prompt.
    window.AllowNewMailPrompt();
    QVERIFY(window.NewMailPromptAllowed() && !window.NewMailPromptOpen());
    window.AddNewMailPromptLine("A");
    window.AddNewMailPromptLine("B");
    QPointer<TfrmNewMailPrompt> prompt = window.NewMailPrompt();
    QVERIFY(prompt);
    QCOMPARE(prompt->Lines(), QStringLiteral("A\nB"));
    const QRect work = prompt->screen()->availableGeometry();
    // The frame, title bar included, sits flush with the work area's bottom-right corner.
    QCOMPARE(prompt->frameGeometry().bottomRight(), work.bottomRight());

    // Each control change is saved at once, as a freshly made TSettings reads it back; position
    // index 1 moves the frame to the top-left corner.
    prompt->findChild<QCheckBox*>("chkStayOnTop")->setChecked(false);
    QVERIFY(!TSettings().NewMailPromptWindowStayOnTop());
    prompt->findChild<QComboBox*>("cboPosition")->setCurrentIndex(1);
    QCOMPARE(TSettings().NewMailPromptWindowPositionType(), 1);
    QCOMPARE(prompt->frameGeometry().topLeft(), work.topLeft());

    // After 1.5 s, longer than the 1 s auto-close, the prompt is still open and not counting,
    // because the batch has not ended.
    QTest::qWait(1500);
    QVERIFY(prompt && !prompt->Counting());
    window.NewMailPromptBatchEnded();
    QVERIFY(prompt->Counting());
    // After closing itself the prompt is gone and no longer allowed, so no new prompt can open in
    // the same batch.
    QVERIFY(QTest::qWaitFor([&] { return prompt.isNull(); }, 5000));
    QVERIFY(!window.NewMailPromptAllowed());
    QVERIFY(!window.NewMailPromptOpen());
}

// QTEST_MAIN supplies main(), creates the application object and runs each private slot as a test.
QTEST_MAIN(TTrayTest)
#include "tray_test.moc"
