#include "ui/main/preview_pane.h"

#include "storage/message_record.h"
#include "ui/common/qt_text.h"
#include "ui/main/message_row.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

QLabel* TitleLabel(const char* name, const char* text, QWidget* parent)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel* ValueLabel(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// Header values are one line on the panel.
QString OneLine(const std::string& value)
{
    return ToQString(value).simplified();
}

} // namespace

TPreviewPane::TPreviewPane(QWidget* parent) : QWidget(parent)
{
    setObjectName("pnlMessagePreview");
    auto* frame = new QFrame(this);
    frame->setObjectName("pnlMessageTitle");
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    Title = frame;
    From = ValueLabel("lblFrom", frame);
    To = ValueLabel("lblTo", frame);
    Cc = ValueLabel("lblCc", frame);
    Subject = ValueLabel("lblSubject", frame);
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(1);
    grid->addWidget(TitleLabel("lblFromTitle", "发件人:", frame), 0, 0);
    grid->addWidget(From, 0, 1);
    grid->addWidget(TitleLabel("lblToTitle", "收件人:", frame), 0, 2);
    grid->addWidget(To, 0, 3);
    grid->addWidget(TitleLabel("lblCcTitle", "抄送:", frame), 0, 4);
    grid->addWidget(Cc, 0, 5);
    grid->addWidget(TitleLabel("lblSubjectTitle", "主题:", frame), 1, 0);
    grid->addWidget(Subject, 1, 1, 1, 5);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 2);
    grid->setColumnStretch(5, 1);

    Text = new QPlainTextEdit(this);
    Text->setObjectName("rchedtMessagePreview");
    Text->setReadOnly(true);
    Text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text->setAccessibleName(QStringLiteral("邮件预览"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(frame);
    layout->addWidget(Text, 1);
    Clear();
}

void TPreviewPane::Show(const TMessageRecord& message, int senderMode, bool details, bool formatted)
{
    From->setText(OneLine(SenderText(message.From(), senderMode)));
    To->setText(OneLine(message.To()));
    Cc->setText(OneLine(message.Cc()));
    Subject->setText(OneLine(message.Subject()));
    for (QLabel* label : {From, To, Cc, Subject})
        label->setToolTip(label->text());
    const std::string text = details ? (formatted ? message.FormattedFullText() : message.FullText())
                                     : (formatted ? message.FormattedPreferredText() : message.PreferredText());
    Text->setPlainText(ToQString(text));
    Text->moveCursor(QTextCursor::Start);
}

void TPreviewPane::Clear()
{
    for (QLabel* label : {From, To, Cc, Subject}) {
        label->clear();
        label->setToolTip(QString());
    }
    Text->setPlainText(MessageText(1051));
}

void TPreviewPane::ShowTitle(bool on)
{
    Title->setVisible(on);
}

void TPreviewPane::SetFontSize(int pointSize)
{
    QFont font = Text->font();
    font.setPointSize(pointSize);
    Text->setFont(font);
}
