#pragma once
#include <QValidator>

class QLineEdit;
class QPlainTextEdit;

// The fields of the record files hold code-page (GB18030) bytes: a Chinese character
// takes 2 of them, a character outside the BMP 4. Qt's own limits count UTF-16 units,
// so every byte-limited field uses these instead.

// The number of code-page bytes of the text; with crlf each line break counts as the
// two bytes (CR LF) it is stored as.
int CodePageLength(const QString& text, bool crlf = false);
// The longest beginning of the text, in whole characters, of at most maxBytes bytes
// counted as CodePageLength does.
QString FitBytes(const QString& text, int maxBytes, bool crlf = false);

// Accepts a text of at most MaxBytes code-page bytes; a longer text is refused, so
// typing or pasting past the limit leaves the field as it was.
class TByteLimitValidator : public QValidator {
    Q_OBJECT
public:
    explicit TByteLimitValidator(int maxBytes, QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;

private:
    int Limit;
};

// Limits the field to maxBytes code-page bytes: typing or pasting past the limit is
// refused, a text set by the program is cut to fit.
void LimitBytes(QLineEdit* edit, int maxBytes);
// The same for a memo: what goes past the limit is cut from the text just entered, or
// from the end of a text set as a whole. crlf: its text is stored with CR LF breaks.
void LimitBytes(QPlainTextEdit* memo, int maxBytes, bool crlf = false);
