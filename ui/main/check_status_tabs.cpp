/*
 * Holds one tab per account, each with a read-only QTextEdit log. The account id is stored as the
 * tab's data, and every lookup by id walks the tabs through TabOf, so no separate map has to be
 * kept in step. AddLine appends a timestamped, coloured line and scrolls to it. Context menu
 * requests from any log are forwarded as one MenuRequested signal carrying screen coordinates.
 */
#include "ui/main/check_status_tabs.h"

#include "ui/common/date_text.h"
#include "ui/common/qt_text.h"

#include <QDateTime>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>

TCheckStatusTabs::TCheckStatusTabs(QWidget* parent) : QTabWidget(parent)
{
    setObjectName("pgctrCheckStatus");
    setTabPosition(QTabWidget::South);
    setDocumentMode(true);
}

void TCheckStatusTabs::AddAccount(std::int32_t accountId, const std::string& name)
{
    auto* editor = new QTextEdit(this);
    editor->setReadOnly(true);
    editor->setLineWrapMode(QTextEdit::NoWrap);
    editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    editor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(editor, &QWidget::customContextMenuRequested, this,
            [this, editor](const QPoint& at) { Q_EMIT MenuRequested(editor->viewport()->mapToGlobal(at)); });
    const QString caption = accountId == -1 ? QStringLiteral("所有帐户") : ToQString(name);
    editor->setAccessibleName(caption);
    const int tab = addTab(editor, caption);
    // TabOf and CurrentAccount read this id back; the caption alone would not identify the
    // account.
    tabBar()->setTabData(tab, accountId);
}

void TCheckStatusTabs::RemoveAccount(std::int32_t accountId)
{
    const int tab = TabOf(accountId);
    if (tab < 0)
        return;
    QWidget* page = widget(tab);
    // removeTab does not delete the page widget, so it is deleted here.
    removeTab(tab);
    delete page;
}

void TCheckStatusTabs::RenameAccount(std::int32_t accountId, const std::string& name)
{
    const int tab = TabOf(accountId);
    if (tab >= 0)
        setTabText(tab, ToQString(name));
}

void TCheckStatusTabs::AddLine(std::int32_t accountId, const std::string& text, bool error)
{
    QTextEdit* editor = Editor(accountId);
    if (!editor)
        return;
    const QString line = DateTimeText(QDateTime::currentDateTime()) + ' ' + ToQString(text);
    QTextCursor cursor(editor->document());
    cursor.movePosition(QTextCursor::End);
    // A new block is inserted only after existing text, so the first line does not start with an
    // empty line.
    if (!editor->document()->isEmpty())
        cursor.insertBlock();
    QTextCharFormat format;
    format.setForeground(error ? Qt::red : Qt::blue);
    cursor.insertText(line, format);
    // Scrolls to the bottom so the newest line stays visible.
    editor->verticalScrollBar()->setValue(editor->verticalScrollBar()->maximum());
}

void TCheckStatusTabs::Clear(std::int32_t accountId)
{
    if (QTextEdit* editor = Editor(accountId))
        editor->clear();
}

void TCheckStatusTabs::ShowAccount(std::int32_t accountId)
{
    const int tab = TabOf(accountId);
    if (tab >= 0)
        setCurrentIndex(tab);
}

std::int32_t TCheckStatusTabs::CurrentAccount() const
{
    // Uses -2 when there are no tabs, because -1 already means all accounts.
    return currentIndex() < 0 ? -2 : tabBar()->tabData(currentIndex()).toInt();
}

QString TCheckStatusTabs::Log(std::int32_t accountId) const
{
    const QTextEdit* editor = Editor(accountId);
    return editor ? editor->toPlainText() : QString();
}

QTextEdit* TCheckStatusTabs::Editor(std::int32_t accountId) const
{
    const int tab = TabOf(accountId);
    // The cast holds because AddAccount only ever adds QTextEdit pages.
    return tab < 0 ? nullptr : static_cast<QTextEdit*>(widget(tab));
}

int TCheckStatusTabs::TabOf(std::int32_t accountId) const
{
    for (int i = 0; i < count(); ++i)
        if (tabBar()->tabData(i).toInt() == accountId)
            return i;
    return -1;
}
