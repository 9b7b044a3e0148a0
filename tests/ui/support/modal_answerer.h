#pragma once
#include <QMessageBox>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QWidget;

// Answers the next modal widget (a message box, a dialog run with exec()) so that a test
// can go through a modal flow. Created before the step that opens the widget; from then
// on it watches QApplication::activeModalWidget() for a modal widget that was not active
// when it started, and runs the action on it once. For a chain (a dialog whose button
// opens a message box), create the next answerer inside the action, before the step
// that opens the next widget.
//
// The wait is bounded: when no new modal widget shows up in time, or the action leaves
// it open, the answerer closes what is open (so the test goes on instead of hanging)
// and the test fails.
class TModalAnswerer : public QObject {
    Q_OBJECT
public:
    using TAction = std::function<void(QWidget* modal)>;

    explicit TModalAnswerer(TAction action, int timeoutMs = 10000);
    // Fails the test when the widget was never answered and the test has not failed yet.
    ~TModalAnswerer() override;

    // True once the action ran and the widget closed.
    bool Answered() const { return State == Done; }
    // Processes events until answered or timed out; the result of Answered().
    bool Wait();

private:
    enum TState { Watching, Closing, Done, TimedOut };

    void Poll();
    void GiveUp();

    TAction Action;
    int TimeoutMs;
    QPointer<QWidget> Before;
    QPointer<QWidget> Modal;
    TState State = Watching;
    QElapsedTimer Clock;
    QTimer Timer;
};

// An action that presses a button of a message box, after keeping its text when asked.
TModalAnswerer::TAction PressMessageBoxButton(QMessageBox::StandardButton button, QString* text = nullptr);
