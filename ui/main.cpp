// quorvix: the desktop program.
#include "app/app_info.h"
#include "app/cannot_open_file.h"
#include "app/open_with_retry.h"
#include "app/string_table.h"
#include "filtering/home_setup.h"
#include "platform/codec.h"
#include "platform/home_folder.h"
#include "platform/instance_lock.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>

namespace {

QString ToQString(const std::string& codePageText)
{
    return QString::fromStdString(CodePageToUtf8(codePageText));
}

std::string HomeArgument(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--home")
            return argv[i + 1];
    return std::string();
}

} // namespace

int main(int argc, char** argv)
{
    std::string exe = CurrentExecutablePath();
    SetUpAppInfo(exe, ResolveHomeFolder(HomeArgument(argc, argv), exe));
    MarkMainThread();
    QApplication app(argc, argv);
    QString title = ToQString(AppInfo().ProductName);
    app.setApplicationName(title);

    TInstanceLock lock;
    if (!lock.Acquire(AppInfo().Folder)) {
        QMessageBox::warning(nullptr, title, ToQString(FormatText(LoadMessageText(1367), {AppInfo().ProductName})));
        return 1;
    }
    try {
        PrepareHome();
    } catch (const ECannotOpenFile& e) {
        // Shown and ended like any exception that reaches the entry point.
        QMessageBox::critical(nullptr, title, ToQString(e.what()));
        return 0;
    }

    QMainWindow window;
    window.setWindowTitle(title);
    window.resize(800, 600);
    window.show();
    return app.exec();
}
