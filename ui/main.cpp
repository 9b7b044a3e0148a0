// quorvix: the desktop program.
#include "app/app_info.h"
#include "app/cannot_open_file.h"
#include "app/open_with_retry.h"
#include "app/password_store.h"
#include "app/settings.h"
#include "filtering/filters_dll_proxy.h"
#include "filtering/home_setup.h"
#include "platform/allocator.h"
#include "platform/home_folder.h"
#include "platform/instance_lock.h"
#include "storage/program_password.h"
#include "ui/common/qt_text.h"
#include "ui/import/first_use_wizard.h"
#include "ui/main/exit_signals.h"
#include "ui/main/login_dialog.h"
#include "ui/main/main_window.h"
#include "ui/main/quorvix_application.h"

#include <QMessageBox>

#include <memory>
#include <string>
#include <vector>

namespace {

// Exit codes: 1 another instance runs on this home or a file could not be opened,
// 3 the start-up password was not given.
constexpr int kExitRefused = 1;
constexpr int kExitNoPassword = 3;

std::string HomeArgument(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--home")
            return argv[i + 1];
    return std::string();
}

// The password notices (app/password_store.h) go into the log of all accounts; those of
// the start wait for the window. Main thread only.
TfrmMain* gNoticeWindow = nullptr;
std::vector<std::string> gPendingNotices;

void ShowPasswordNotice(const std::string& text)
{
    if (gNoticeWindow)
        gNoticeWindow->WriteLog(text, false);
    else
        gPendingNotices.push_back(text);
}

int Run(TQuorvixApplication& app, TInstanceLock& lock)
{
    const bool firstUse = PrepareHome();
    TFiltersDllProxy::Instance();

    bool minimised = false;
    {
        TSettings settings;
        app.ShowHints(settings.ShowHints());
        minimised = settings.MinimizeOnStartup();
    }
    // SIGTERM or Ctrl+C before the window exists (the first-use wizard, the password) ends
    // the start as a cancel would; the window takes the signals over for its exit sequence.
    bool stopped = false;
    bool loggedIn = true;
    {
        TExitSignals exitSignals;
        QObject::connect(&exitSignals, &TExitSignals::Requested, &app, [&stopped] {
            stopped = true;
            QCoreApplication::exit(0);
        });
        // The accounts file exists from here on, so the wizard shows once even when left
        // early.
        if (firstUse)
            TfrmFirstUseWizard(nullptr, true).exec();
        if (!stopped && !TProgramPassword().Get().empty())
            loggedIn = TfrmLogin().exec() == QDialog::Accepted;
    }
    if (stopped || !loggedIn) {
        TFiltersDllProxy::ReleaseInstance();
        lock.Release();
        return stopped ? 0 : kExitNoPassword;
    }

    auto window = std::make_unique<TfrmMain>();
    SetFatalErrorHandler([&window](const std::string& text) { window->EndWithFatalError(ToQString(text)); });
    gNoticeWindow = window.get();
    for (const std::string& text : gPendingNotices)
        ShowPasswordNotice(text);
    gPendingNotices.clear();
    app.SetCheckingProbe([&window] { return window->CheckRunning(); });
    // The window ends the program once its exit sequence has run, also while hidden.
    app.setQuitOnLastWindowClosed(false);
    QObject::connect(window.get(), &TfrmMain::Exited, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // Start-minimised hides the window in the tray; without a tray it goes to the task
    // bar, so that the user always has a window.
    if (!window->HiddenInTray()) {
        if (minimised)
            window->showMinimized();
        else
            window->show();
    }
    const int code = app.exec();
    SetFatalErrorHandler(nullptr);
    app.SetCheckingProbe(nullptr);
    gNoticeWindow = nullptr;
    window.reset();
    TFiltersDllProxy::ReleaseInstance();
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    std::string exe = CurrentExecutablePath();
    SetUpAppInfo(exe, ResolveHomeFolder(HomeArgument(argc, argv), exe));
    MarkMainThread();
    ConfigureAllocator();
    TQuorvixApplication app(argc, argv);
    app.setApplicationName(AppTitle());
    app.setApplicationDisplayName(AppTitle());

    TInstanceLock lock;
    if (!lock.Acquire(AppInfo().Folder)) {
        QMessageBox::warning(nullptr, AppTitle(), MessageText(1367, {AppTitle()}));
        return kExitRefused;
    }
    SetPasswordNoticeHandler([&app](const std::string& text) {
        QMetaObject::invokeMethod(&app, [text] { ShowPasswordNotice(text); }, Qt::QueuedConnection);
    });
    // Before the window exists a file that cannot be opened ends the start.
    bool shown = false;
    SetFatalErrorHandler([&shown](const std::string& text) {
        shown = true;
        QMessageBox::critical(nullptr, AppTitle(), ToQString(text));
    });
    try {
        return Run(app, lock);
    } catch (const ECannotOpenFile& error) {
        if (!shown)
            QMessageBox::critical(nullptr, AppTitle(), ToQString(error.what()));
        return kExitRefused;
    }
}
