#pragma once
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class TMessageRecord;

// The selected message as stored: sender, recipients, copy recipients and subject over
// its text. Text only: nothing in a message is fetched, run or followed.
class TPreviewPane : public QWidget {
    Q_OBJECT
public:
    explicit TPreviewPane(QWidget* parent = nullptr);

    // senderMode: the message list's (0 name, 1 address, 2 both).
    void Show(const TMessageRecord& message, int senderMode, bool details, bool formatted);
    // String 1051 in place of a message.
    void Clear();
    void ShowTitle(bool on);
    void SetFontSize(int pointSize);
    QPlainTextEdit* Editor() const { return Text; }

private:
    QWidget* Title;
    QLabel* From;
    QLabel* To;
    QLabel* Cc;
    QLabel* Subject;
    QPlainTextEdit* Text;
};
