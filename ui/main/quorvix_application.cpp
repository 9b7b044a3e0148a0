#include "ui/main/quorvix_application.h"

#include "app/cannot_open_file.h"
#include "app/trouble_shooting_log.h"
#include "ui/common/qt_text.h"
#include "ui/common/title_width_filter.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <QWidget>

TQuorvixApplication::TQuorvixApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // Qt's own texts (message-box buttons, file dialogs, edit menus) follow the program's
    // language, not the system's.
    auto* qtTexts = new QTranslator(this);
    if (qtTexts->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qtTexts);
    installEventFilter(new TTitleWidthFilter(this));
}

bool TQuorvixApplication::notify(QObject* receiver, QEvent* event)
{
    if (!HintsShown && event->type() == QEvent::ToolTip)
        return true;
    try {
        return QApplication::notify(receiver, event);
    } catch (const ECannotOpenFile&) {
        // The fatal-error handler has shown string 1317 and asked the window to close.
        return true;
    } catch (const std::exception& error) {
        TExceptionSender sender;
        if (receiver) {
            sender.Address = receiver;
            sender.ClassName = receiver->metaObject()->className();
            if (receiver->isWidgetType())
                sender.Name = FromQString(receiver->objectName());
        }
        LogUnexpectedError(sender, error.what(), Checking && Checking());
        // Shown once the handler that failed has unwound.
        const QString text = ToQString(error.what());
        QMetaObject::invokeMethod(
            this, [text] { QMessageBox::warning(activeWindow(), AppTitle(), text); }, Qt::QueuedConnection);
        return true;
    }
}
