/*
 * Shows the new-mail prompt window. The owner appends lines to it, and the window places itself at
 * the centre or a corner of its screen's work area. It closes itself after a countdown, or when it
 * loses activation. The constructor loads five settings into the controls and connects handlers
 * that save each later change at once. CountingDown stays false until BatchEnded, so the
 * one-second AutoClose timer and the seconds label only come into play after that call. Tick then
 * counts Remaining down and closes the window at zero, which also frees it.
 */
#include "ui/main/new_mail_prompt.h"
#include "ui_new_mail_prompt.h"

#include "app/settings.h"

#include <QEvent>
#include <QScreen>

namespace {

const char* const kPositions[] = {"屏幕中央", "左上角", "右上角", "右下角", "左下角"};

} // namespace

// The right and bottom values put the window's far edge on the work area's edge. Example: a work
// area at (0,0) of 1920x1040 and a size of 300x200. Code 3 gives (1620, 840). Code 0, or any code
// not listed, gives the centre (810, 420), rounded down by integer division.
QPoint PromptPosition(int code, const QRect& workArea, const QSize& size)
{
    const int left = workArea.left(), top = workArea.top();
    const int right = workArea.left() + workArea.width() - size.width();
    const int bottom = workArea.top() + workArea.height() - size.height();
    switch (code) {
    case 1:
        return {left, top};
    case 2:
        return {right, top};
    case 3:
        return {right, bottom};
    case 4:
        return {left, bottom};
    default:
        return {left + (workArea.width() - size.width()) / 2, top + (workArea.height() - size.height()) / 2};
    }
}

TfrmNewMailPrompt::TfrmNewMailPrompt(QWidget* parent) : QDialog(parent), Form(std::make_unique<Ui::frmNewMailPrompt>())
{
    Form->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The item data is the position code itself. That code is what gets saved and what
    // PromptPosition switches on.
    for (int code = 0; code < 5; ++code)
        Form->cboPosition->addItem(QString::fromUtf8(kPositions[code]), code);
    AutoClose.setInterval(1000);
    connect(&AutoClose, &QTimer::timeout, this, [this] { Tick(); });

    TSettings settings;
    Form->chkAutoClose->setChecked(settings.NewMailPromptWindowAutoClose());
    Form->spnedtAutoCloseSeconds->setValue(settings.NewMailPromptWindowAutoCloseSeconds());
    Form->chkPopupMessageBoxWhenNewMailComes->setChecked(settings.PopupMessageBoxWhenNewMailComes());
    Form->chkStayOnTop->setChecked(settings.NewMailPromptWindowStayOnTop());
    setWindowFlag(Qt::WindowStaysOnTopHint, settings.NewMailPromptWindowStayOnTop());
    // A stored code with no matching item makes findData return -1, and the combo then falls back
    // to index 0, which is the centre.
    const int position = Form->cboPosition->findData(settings.NewMailPromptWindowPositionType());
    Form->cboPosition->setCurrentIndex(position < 0 ? 0 : position);
    // CountingDown is still false here, so the seconds label starts hidden.
    ShowRemaining();

    // Initialising stays true until the constructor's last line, so none of these handlers writes
    // settings during construction.
    connect(Form->chkAutoClose, &QCheckBox::toggled, this, [this](bool on) {
        if (Initialising)
            return;
        TSettings().SetNewMailPromptWindowAutoClose(on);
        // Any change reloads Remaining from the spin box, giving a full new countdown. Before
        // BatchEnded it only refreshes the label.
        RestartCountdown();
    });
    connect(Form->spnedtAutoCloseSeconds, &QSpinBox::valueChanged, this, [this](int seconds) {
        if (Initialising)
            return;
        TSettings().SetNewMailPromptWindowAutoCloseSeconds(seconds);
        RestartCountdown();
    });
    connect(Form->chkPopupMessageBoxWhenNewMailComes, &QCheckBox::toggled, this, [this](bool on) {
        if (!Initialising)
            TSettings().SetPopupMessageBoxWhenNewMailComes(on);
    });
    connect(Form->chkStayOnTop, &QCheckBox::toggled, this, [this](bool on) {
        if (Initialising)
            return;
        TSettings().SetNewMailPromptWindowStayOnTop(on);
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
        show(); // changing the flags hides the window
    });
    connect(Form->cboPosition, &QComboBox::currentIndexChanged, this, [this] {
        if (Initialising)
            return;
        TSettings().SetNewMailPromptWindowPositionType(Form->cboPosition->currentData().toInt());
        // The window moves at once to the newly chosen position.
        Place();
    });
    connect(Form->btnOpen, &QPushButton::clicked, this, [this] { Q_EMIT OpenRequested(); });
    // WA_DeleteOnClose makes close() free the dialog as well.
    connect(Form->btnClose, &QPushButton::clicked, this, [this] { close(); });
    Initialising = false;
}

TfrmNewMailPrompt::~TfrmNewMailPrompt() = default;

void TfrmNewMailPrompt::AddLine(const QString& text)
{
    Form->mmPrompt->appendPlainText(text);
}

QString TfrmNewMailPrompt::Lines() const
{
    return Form->mmPrompt->toPlainText();
}

void TfrmNewMailPrompt::BatchEnded()
{
    // A second call restarts the countdown from the full count.
    CountingDown = true;
    RestartCountdown();
}

void TfrmNewMailPrompt::RestartCountdown()
{
    // Remaining is reset even when the timer stays stopped. Example: with 10 seconds and
    // auto-close on, the label shows 10, then 9 after the first tick, and the tenth tick reaches 0
    // and closes.
    Remaining = Form->spnedtAutoCloseSeconds->value();
    if (CountingDown && Form->chkAutoClose->isChecked())
        AutoClose.start();
    else
        AutoClose.stop();
    ShowRemaining();
}

void TfrmNewMailPrompt::Tick()
{
    // Ticks that arrive before BatchEnded change nothing.
    if (!CountingDown)
        return;
    --Remaining;
    ShowRemaining();
    // The <= test also covers a count of 0: the first tick makes -1 and still closes.
    if (Remaining <= 0) {
        AutoClose.stop();
        close();
    }
}

void TfrmNewMailPrompt::ShowRemaining()
{
    const bool shown = CountingDown && Form->chkAutoClose->isChecked();
    Form->lblRemainderSeconds->setVisible(shown);
    Form->lblRemainderSeconds->setText(QString::number(Remaining));
}

void TfrmNewMailPrompt::Place()
{
    // With no screen the window stays where it is.
    const QScreen* shown = screen();
    if (!shown)
        return;
    // The frame size includes the window frame, so the outer edges land on the work area's edges.
    move(PromptPosition(Form->cboPosition->currentData().toInt(), shown->availableGeometry(),
                        frameGeometry().size()));
}

void TfrmNewMailPrompt::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs on every show, including the show() that follows a stay-on-top change.
    Place();
}

void TfrmNewMailPrompt::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // A click anywhere else closes it.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        close();
}
