#pragma once
#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class TMessageRecord;

// The selected message as stored: sender, recipients, copy recipients and subject over
// its text, in the normal view (the preferred text part) or the details view (every
// part, the header, the attachments' headers), HTML parts raw or formatted. Text only:
// nothing in a message is fetched, run or followed.
class TPreviewPane : public QWidget {
    Q_OBJECT
public:
    explicit TPreviewPane(QWidget* parent = nullptr);

    // senderMode: the message list's (0 name, 1 address, 2 both). The record is read
    // with every part when details is set, else with the preferred one.
    void Show(const TMessageRecord& message, int senderMode, bool details, bool formatted);
    // String 1051 in place of a message.
    void Clear();
    void ShowTitle(bool on);
    void SetFontSize(int pointSize);

    // What is shown: 0 normal or raw, 1 details or formatted, 2 no message.
    int DetailsState() const { return Details; }
    int FormattedState() const { return Formatted; }
    // The shown message's text parts and its preferred part; -1 with none shown.
    int PartCount() const { return Parts; }
    int PreferredPart() const { return Preferred; }
    QPlainTextEdit* Editor() const { return Text; }
    QMenu* Menu() const { return Popup; }

Q_SIGNALS:
    // The pop-up menu asks for the selected message to be shown again so.
    void ShowRequested(bool details, bool formatted);
    // "显示下一种媒体类型": the next text part becomes the message's preferred one.
    void NextPartRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PrepareMenu();
    void Highlight(bool on);

    QWidget* Title;
    QList<QLabel*> Labels;
    QLabel* From;
    QLabel* To;
    QLabel* Cc;
    QLabel* Subject;
    QPlainTextEdit* Text;
    QMenu* Popup;
    QAction* NextPart;
    QAction* ShowDetails;
    QAction* ShowFormatted;
    int Details = 2;
    int Formatted = 2;
    int Parts = -1;
    int Preferred = -1;
    bool AnyHtml = false;
    bool PreferredHtml = false;
};
