/*
 * Answers one modal widget for a test. The constructor records the modal widget already active and
 * starts a 10 ms poll; Poll moves from watching to closing when a different modal appears and runs
 * the action on it, then to done once that widget is gone or hidden. If the timeout passes in
 * either stage, GiveUp stops the poll and closes whatever widget was found, and the destructor
 * fails the test.
 */
#include "ui/support/modal_answerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTest>

TModalAnswerer::TModalAnswerer(TAction action, int timeoutMs)
    : Action(std::move(action)), TimeoutMs(timeoutMs), Before(QApplication::activeModalWidget())
{
    Clock.start();
    Timer.setInterval(10);
    connect(&Timer, &QTimer::timeout, this, &TModalAnswerer::Poll);
    Timer.start();
}

TModalAnswerer::~TModalAnswerer()
{
    if (State != Done && !QTest::currentTestFailed())
        QTest::qFail(State == Watching ? "no modal widget to answer appeared" : "the answered modal widget stayed open",
                     __FILE__, __LINE__);
}

bool TModalAnswerer::Wait()
{
    while (State == Watching || State == Closing)
        QTest::qWait(10);
    return Answered();
}

void TModalAnswerer::Poll()
{
    if (State == Watching) {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != Before) {
            Modal = modal;
            State = Closing;
            // The clock is restarted, so the action's closing gets a full timeout of its own.
            Clock.restart();
            Action(modal);
            // The action may have closed it already.
            Poll();
            return;
        }
    } else if (State == Closing && (!Modal || !Modal->isVisible())) {
        State = Done;
        Timer.stop();
        return;
    }
    if (State != Done && Clock.hasExpired(TimeoutMs))
        GiveUp();
}

void TModalAnswerer::GiveUp()
{
    Timer.stop();
    State = TimedOut;
    if (!Modal)
        return;
    if (auto* dialog = qobject_cast<QDialog*>(Modal.data()))
        dialog->reject();
    else
        Modal->close();
}

TModalAnswerer::TAction PressMessageBoxButton(QMessageBox::StandardButton button, QString* text)
{
    // The lambda keeps the button and the text pointer; a widget that is not a message box is left
    // untouched.
    return [button, text](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return;
        if (text)
            *text = box->text();
        if (QAbstractButton* pressed = box->button(button))
            pressed->click();
    };
}
