#include "ui/common/byte_limit_validator.h"

#include "platform/codec.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace {

int CharSize(const QString& text, int end)
{
    return end >= 2 && text[end - 1].isLowSurrogate() && text[end - 2].isHighSurrogate() ? 2 : 1;
}

// The start of the shortest run of whole characters that ends at end and holds at
// least excess bytes (0 when the text before end holds fewer).
int RunStart(const QString& text, int end, int excess, bool crlf)
{
    int start = end;
    while (excess > 0 && start > 0) {
        const int size = CharSize(text, start);
        start -= size;
        excess -= CodePageLength(text.mid(start, size), crlf);
    }
    return start;
}

} // namespace

int CodePageLength(const QString& text, bool crlf)
{
    const int bytes = static_cast<int>(Utf8ToCodePage(text.toStdString()).size());
    return crlf ? bytes + static_cast<int>(text.count('\n')) : bytes;
}

QString FitBytes(const QString& text, int maxBytes, bool crlf)
{
    const int excess = CodePageLength(text, crlf) - maxBytes;
    if (excess <= 0)
        return text;
    return text.left(RunStart(text, static_cast<int>(text.size()), excess, crlf));
}

TByteLimitValidator::TByteLimitValidator(int maxBytes, QObject* parent) : QValidator(parent), Limit(maxBytes) {}

QValidator::State TByteLimitValidator::validate(QString& input, int&) const
{
    return CodePageLength(input) <= Limit ? Acceptable : Invalid;
}

void LimitBytes(QLineEdit* edit, int maxBytes)
{
    edit->setValidator(new TByteLimitValidator(maxBytes, edit));
    // setText passes no validator.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, maxBytes](const QString& text) {
        if (CodePageLength(text) > maxBytes)
            edit->setText(FitBytes(text, maxBytes));
    });
}

void LimitBytes(QPlainTextEdit* memo, int maxBytes, bool crlf)
{
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, maxBytes, crlf] {
        const QString text = memo->toPlainText();
        int excess = CodePageLength(text, crlf) - maxBytes;
        if (excess <= 0)
            return;
        // Typing and pasting leave the cursor after what came in: cut that first.
        QTextCursor cursor = memo->textCursor();
        int end = cursor.position();
        int start = RunStart(text, end, excess, crlf);
        if (CodePageLength(text.mid(start, end - start), crlf) < excess) {
            // The text was set as a whole: keep its beginning.
            end = static_cast<int>(text.size());
            start = RunStart(text, end, excess, crlf);
        }
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    });
}
