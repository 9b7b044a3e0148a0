/*
 * Builds the message preview by hand: a framed header grid of bold captions and plain-text values,
 * above a read-only text editor with a context menu. Show fills the widgets and records in
 * Details, Formatted, Parts, Preferred and the two HTML flags what is on screen. Clear resets
 * these to their no-message values. PrepareMenu reads them each time the menu opens, to enable and
 * check its entries. The menu's view entries only emit signals and redraw nothing here. The event
 * filter sends header clicks to the text, and Highlight recolours the header while the text has
 * focus.
 */
#include "ui/main/preview_pane.h"

#include "storage/html_formatter.h"
#include "storage/message_record.h"
#include "ui/common/qt_text.h"
#include "ui/main/message_row.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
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

// PlainText keeps header values from being read as rich text. The Ignored horizontal policy lets
// the layout shrink the label below its text width.
QLabel* ValueLabel(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// Header values are one line on the panel.
QString OneLine(const std::string& value)
{
    // simplified() turns line breaks and runs of whitespace into single spaces and trims both
    // ends. Example: a folded "Re:\r\n  hello" becomes "Re: hello".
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
    frame->setAutoFillBackground(true);
    Title = frame;
    From = ValueLabel("lblFrom", frame);
    To = ValueLabel("lblTo", frame);
    Cc = ValueLabel("lblCc", frame);
    Subject = ValueLabel("lblSubject", frame);
    QLabel* titles[] = {TitleLabel("lblFromTitle", "发件人:", frame), TitleLabel("lblToTitle", "收件人:", frame),
                        TitleLabel("lblCcTitle", "抄送:", frame), TitleLabel("lblSubjectTitle", "主题:", frame)};
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(1);
    grid->addWidget(titles[0], 0, 0);
    grid->addWidget(From, 0, 1);
    grid->addWidget(titles[1], 0, 2);
    grid->addWidget(To, 0, 3);
    grid->addWidget(titles[2], 0, 4);
    grid->addWidget(Cc, 0, 5);
    grid->addWidget(titles[3], 1, 0);
    // The subject spans columns 1 to 5 of row 1. The stretches of 2, 2 and 1 give From and To
    // twice the spare width of Cc.
    grid->addWidget(Subject, 1, 1, 1, 5);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 2);
    grid->setColumnStretch(5, 1);
    // All eight labels, used for the click filter and for highlighting.
    Labels = {titles[0], titles[1], titles[2], titles[3], From, To, Cc, Subject};

    Text = new QPlainTextEdit(this);
    Text->setObjectName("rchedtMessagePreview");
    Text->setReadOnly(true);
    Text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text->setAccessibleName(QStringLiteral("邮件预览"));
    Text->setContextMenuPolicy(Qt::CustomContextMenu);
    // The text is filtered for focus changes, and the frame and labels for mouse presses.
    Text->installEventFilter(this);
    frame->installEventFilter(this);
    for (QLabel* label : Labels)
        label->installEventFilter(this);

    Popup = new QMenu(this);
    Popup->setObjectName("pmnuMessagePreview");
    QAction* copy = Popup->addAction(QStringLiteral("复制(&C)"), Text, &QPlainTextEdit::copy);
    copy->setShortcut(QKeySequence::Copy);
    QAction* selectAll = Popup->addAction(QStringLiteral("全选(&A)"), Text, &QPlainTextEdit::selectAll);
    selectAll->setShortcut(QKeySequence::SelectAll);
    for (QAction* action : {copy, selectAll}) {
        // These shortcuts fire only while the editor has focus. Adding the actions to Text makes
        // them work without the menu open.
        action->setShortcutContext(Qt::WidgetShortcut);
        Text->addAction(action);
    }
    Popup->addSeparator();
    NextPart = Popup->addAction(QStringLiteral("显示下一种媒体类型(&N)"), this, [this] { Q_EMIT NextPartRequested(); });
    Popup->addSeparator();
    ShowDetails = Popup->addAction(QStringLiteral("详细信息(&D)"));
    ShowFormatted = Popup->addAction(QStringLiteral("仅显示去除标记后的格式化纯文本(&F)"));
    ShowDetails->setCheckable(true);
    ShowFormatted->setCheckable(true);
    // Each toggle emits both states, taking the other from its action's current check mark.
    connect(ShowDetails, &QAction::triggered, this,
            [this](bool on) { Q_EMIT ShowRequested(on, ShowFormatted->isChecked()); });
    connect(ShowFormatted, &QAction::triggered, this,
            [this](bool on) { Q_EMIT ShowRequested(ShowDetails->isChecked(), on); });
    connect(Text, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The menu is refreshed right before it opens, so it matches the message currently shown.
        PrepareMenu();
        Popup->exec(Text->viewport()->mapToGlobal(at));
    });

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
    // Four choices, from details and formatted: the full or preferred text, each raw or formatted.
    const std::string text = details ? (formatted ? message.FormattedFullText() : message.FullText())
                                     : (formatted ? message.FormattedPreferredText() : message.PreferredText());
    Text->setPlainText(ToQString(text));
    Text->moveCursor(QTextCursor::Start);
    Details = details ? 1 : 0;
    Formatted = formatted ? 1 : 0;
    Parts = static_cast<int>(message.TextParts().size());
    Preferred = message.PreferredTextPart;
    AnyHtml = message.HasFormattableText();
    // Preferred is 1-based and is checked against 1..Parts before indexing. Example: with Parts 3
    // and Preferred 2, TextParts()[1] is tested. With Preferred 0 or 4, the result is false and
    // nothing is indexed.
    PreferredHtml = Preferred >= 1 && Preferred <= Parts
                 && THtmlFormatter::CanFormat(message.PartContentType(message.TextParts()[Preferred - 1]));
}

void TPreviewPane::Clear()
{
    for (QLabel* label : {From, To, Cc, Subject}) {
        label->clear();
        label->setToolTip(QString());
    }
    Text->setPlainText(MessageText(1051));
    Text->moveCursor(QTextCursor::Start);
    // 2 and -1 are the no-message values, so PrepareMenu disables details, next part and
    // formatted.
    Details = Formatted = 2;
    Parts = Preferred = -1;
    AnyHtml = PreferredHtml = false;
}

void TPreviewPane::PrepareMenu()
{
    ShowDetails->setEnabled(Details != 2);
    ShowDetails->setChecked(Details == 1);
    // Next part is offered only in the normal view of a message with more than one text part.
    NextPart->setEnabled(Details == 0 && Parts > 1);
    // The details view offers formatting when any part can be formatted, and the normal view only
    // when the preferred part can. With no message, it is never offered.
    const bool formattable = Details == 1 ? AnyHtml : Details == 0 && PreferredHtml;
    ShowFormatted->setEnabled(formattable);
    ShowFormatted->setChecked(formattable && Formatted == 1);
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

bool TPreviewPane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Text && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        Highlight(event->type() == QEvent::FocusIn);
    else if (watched != Text && event->type() == QEvent::MouseButtonPress)
        Text->setFocus(Qt::MouseFocusReason);
    // The base result is returned, so no event is consumed and a press still reaches its label.
    return QWidget::eventFilter(watched, event);
}

void TPreviewPane::Highlight(bool on)
{
    // The header panel in the selection colours while the text has the focus.
    QPalette palette = Title->palette();
    // The colours come from the pane's own palette, so switching off restores the Button and
    // WindowText colours.
    const QPalette base = QWidget::palette();
    palette.setColor(QPalette::Window, on ? base.color(QPalette::Highlight) : base.color(QPalette::Button));
    palette.setColor(QPalette::WindowText, on ? base.color(QPalette::HighlightedText) : base.color(QPalette::WindowText));
    Title->setPalette(palette);
    // The labels get the same palette so their text colour matches the panel.
    for (QLabel* label : Labels)
        label->setPalette(palette);
}
