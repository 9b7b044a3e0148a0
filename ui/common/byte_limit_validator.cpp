#include "ui/common/byte_limit_validator.h"

#include "platform/codec.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace {

// The start of the shortest run of whole characters that ends at end and holds at
// least excess bytes (0 when the text before end holds fewer).
int RunStart(const QString& text, int end, int excess)
{
    int start = end;
    while (excess > 0 && start > 0) {
        int size = start >= 2 && text[start - 1].isLowSurrogate() && text[start - 2].isHighSurrogate() ? 2 : 1;
        start -= size;
        excess -= CodePageLength(text.mid(start, size));
    }
    return start;
}

} // namespace

int CodePageLength(const QString& text)
{
    return static_cast<int>(Utf8ToCodePage(text.toStdString()).size());
}

TByteLimitValidator::TByteLimitValidator(int maxBytes, QObject* parent) : QValidator(parent), Limit(maxBytes) {}

QValidator::State TByteLimitValidator::validate(QString& input, int&) const
{
    return CodePageLength(input) <= Limit ? Acceptable : Invalid;
}

void LimitBytes(QLineEdit* edit, int maxBytes)
{
    edit->setValidator(new TByteLimitValidator(maxBytes, edit));
}

void LimitBytes(QPlainTextEdit* memo, int maxBytes)
{
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, maxBytes] {
        const QString text = memo->toPlainText();
        int excess = CodePageLength(text) - maxBytes;
        if (excess <= 0)
            return;
        // Typing and pasting leave the cursor after what came in: cut that first.
        QTextCursor cursor = memo->textCursor();
        int end = cursor.position();
        int start = RunStart(text, end, excess);
        if (CodePageLength(text.mid(start, end - start)) < excess) {
            // The text was set as a whole: keep its beginning.
            end = static_cast<int>(text.size());
            start = RunStart(text, end, excess);
        }
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    });
}
