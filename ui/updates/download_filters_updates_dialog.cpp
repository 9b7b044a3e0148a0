/*
 * Runs a filters update inside a modal dialog and reports on it. The dialog is the run's observer:
 * the start button calls TFiltersUpdateRun::Run synchronously, and the run calls back StatusLine,
 * TransferStarted, TransferProgress and ContinueWithNextFile. ContinueWithNextFile pumps the event
 * loop, so the cancel button, Escape and the close box still react during the run. InRun,
 * CancelRequested and Finished are the shared state: a cancel during a run only sets a flag that
 * stops the run before the next file. After a run, the start button becomes a close button.
 */
#include "ui/updates/download_filters_updates_dialog.h"
#include "ui_download_filters_updates_dialog.h"

#include "ui/common/help.h"
#include "ui/common/qt_text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>

namespace {

constexpr int kHelpTopic = 1021;

} // namespace

TfrmDownloadFiltersUpdates::TfrmDownloadFiltersUpdates(bool newModule, std::uint32_t firstUpdate,
                                                       std::uint32_t lastUpdate, bool filtersAvailable,
                                                       QWidget* parent)
    : QDialog(parent), Form(std::make_unique<Ui::frmDownloadFiltersUpdates>()),
      Run(newModule, firstUpdate, lastUpdate, filtersAvailable)
{
    Form->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The overall bar counts files. A maximum of at least 1 keeps a run with no files from showing
    // Qt's busy indicator, which a 0 to 0 range shows.
    const int files = static_cast<int>(Run.FileCount());
    Form->lblFileCount->setText(QString::number(files));
    Form->pgbrAll->setRange(0, std::max(files, 1));
    Form->pgbrAll->setValue(0);
    Form->pgbrFile->setRange(0, 1);
    Form->pgbrFile->setValue(0);
    connect(Form->btnStart, &QPushButton::clicked, this, &TfrmDownloadFiltersUpdates::btnStartClick);
    connect(Form->btnCancel, &QPushButton::clicked, this, &TfrmDownloadFiltersUpdates::btnCancelClick);
    connect(Form->btnHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(kHelpTopic); });
}

TfrmDownloadFiltersUpdates::~TfrmDownloadFiltersUpdates() = default;

void TfrmDownloadFiltersUpdates::btnStartClick()
{
    // After a run, the same button closes the dialog as accepted.
    if (Finished) {
        accept();
        return;
    }
    Form->btnStart->setEnabled(false);
    InRun = true;
    // Run blocks until it is done. InRun stays true for its whole length, so every cancel path
    // asks instead of closing.
    const TFiltersUpdateRun::TOutcome outcome = Run.Run(*this);
    InRun = false;
    Form->pgbrAll->setValue(Form->pgbrAll->maximum());
    Form->lblStatus->clear();
    // A cancelled run closes at once as accepted, with no result message.
    if (outcome == TFiltersUpdateRun::TOutcome::Cancelled) {
        accept();
        return;
    }
    Finished = true;
    Form->btnCancel->setEnabled(false);
    Form->btnStart->setText(QStringLiteral("关闭(&C)"));
    Form->btnStart->setEnabled(true);
    Form->btnStart->setFocus();
    if (outcome == TFiltersUpdateRun::TOutcome::Completed)
        QMessageBox::information(this, AppTitle(), NamedText("UpdateFiltersDone"));
    else
        QMessageBox::warning(this, AppTitle(), NamedText("UpdateFiltersFailed"));
}

void TfrmDownloadFiltersUpdates::btnCancelClick()
{
    // Outside a run, cancel just closes the dialog. During a run it asks once, and a further press
    // while a cancel is pending does nothing. A Yes only sets CancelRequested, which
    // ContinueWithNextFile passes back to the run.
    if (!InRun) {
        QDialog::reject();
        return;
    }
    if (CancelRequested)
        return;
    const auto answer = QMessageBox::question(this, MessageText(1108),
                                              QStringLiteral("确实要取消其后的更新邮件规则的操作吗？"),
                                              QMessageBox::Yes | QMessageBox::No);
    if (answer == QMessageBox::Yes)
        CancelRequested = true;
}

void TfrmDownloadFiltersUpdates::reject()
{
    // Escape during a run asks like the cancel button; after it the window just closes.
    if (InRun)
        btnCancelClick();
    else if (Finished)
        accept();
    else
        QDialog::reject();
}

void TfrmDownloadFiltersUpdates::closeEvent(QCloseEvent* event)
{
    if (InRun) {
        // The window cannot be closed during a run: the close is ignored and handled as a cancel
        // request.
        event->ignore();
        btnCancelClick();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmDownloadFiltersUpdates::StatusLine(const std::string& text)
{
    // Each line is escaped before it is appended, so markup characters in a status message show as
    // typed.
    Form->reStatus->append(ToQString(text).toHtmlEscaped());
}

void TfrmDownloadFiltersUpdates::TransferStarted(const std::string& text)
{
    Form->lblStatus->setText(ToQString(text));
    // Each file starts its own bar at zero.
    Form->pgbrFile->setRange(0, 1);
    Form->pgbrFile->setValue(0);
}

void TfrmDownloadFiltersUpdates::TransferProgress(std::int64_t received, std::int64_t total)
{
    if (total <= 0) {
        Form->pgbrFile->setRange(0, 0); // size not known yet
        return;
    }
    // Progress bars count in int; files stay far below, but keep the ratio right anyway.
    const int scale = total > 1 << 30 ? 1024 : 1;
    // Totals above 2^30 bytes are counted in kilobytes. For example, a total of 3,221,225,472
    // bytes gives a maximum of 3,145,728.
    Form->pgbrFile->setRange(0, static_cast<int>(total / scale));
    Form->pgbrFile->setValue(static_cast<int>(received / scale));
}

bool TfrmDownloadFiltersUpdates::ContinueWithNextFile(std::int64_t filesDone)
{
    // Processing events here lets clicks reach btnCancelClick while Run is still on the stack. The
    // flag is read afterwards, so a cancel confirmed during this call stops the run at once.
    QApplication::processEvents();
    Form->pgbrAll->setValue(static_cast<int>(filesDone));
    return !CancelRequested;
}
