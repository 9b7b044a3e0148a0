#pragma once
#include <QDialog>
#include <QTimer>

#include <memory>

namespace Ui {
class frmNewMailPrompt;
}

// Where the prompt goes for a position code (0 centre, 1 top left, 2 top right, 3
// bottom right, 4 bottom left) on the work area.
QPoint PromptPosition(int code, const QRect& workArea, const QSize& size);

// The small window that tells about new mail while the main window is hidden in the
// tray: one line per account, a countdown that starts when the batch ends, and its own
// settings saved as soon as they change. It closes when it loses focus and frees itself.
class TfrmNewMailPrompt : public QDialog {
    Q_OBJECT
public:
    explicit TfrmNewMailPrompt(QWidget* parent = nullptr);
    ~TfrmNewMailPrompt() override;

    void AddLine(const QString& text);
    QString Lines() const;
    // The batch has ended: the countdown may start.
    void BatchEnded();
    bool Counting() const { return CountingDown; }
    int RemainingSeconds() const { return Remaining; }

Q_SIGNALS:
    // "打开": the main window is to be restored.
    void OpenRequested();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void RestartCountdown();
    void Tick();
    void Place();
    void ShowRemaining();

    std::unique_ptr<Ui::frmNewMailPrompt> Form;
    QTimer AutoClose;
    bool CountingDown = false;
    int Remaining = 0;
    bool Initialising = true;
};
