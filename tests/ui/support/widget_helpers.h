#pragma once
#include "modal_answerer.h"

#include "support/temp_home.h"

#include <QAbstractButton>
#include <QTimer>
#include <QtTest>

#include <string>
#include <vector>

// The named control of a window; a name the form does not have ends the test.
template <typename T = QWidget>
T* Child(QWidget* parent, const char* name)
{
    T* widget = parent->findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no control %s", name);
    return widget;
}

// quorvix-cli on the home; a failure fails the test.
inline void Cli(const std::string& home, const std::vector<std::string>& args, const std::string& input = "")
{
    const TRunResult result = RunCli(home, args, input);
    QVERIFY2(result.ExitCode == 0, (result.Err + result.Out).c_str());
}

// Clicks the button and answers the modal widget it opens.
inline bool ClickAnswering(QAbstractButton* button, TModalAnswerer::TAction action)
{
    TModalAnswerer answer(std::move(action));
    QTimer::singleShot(0, button, [button] { button->click(); });
    return answer.Wait();
}
