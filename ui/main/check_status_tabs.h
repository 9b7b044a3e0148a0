#pragma once
#include <QTabWidget>

#include <cstdint>
#include <string>

class QPoint;
class QTextEdit;

// One read-only log per account, all accounts first: blue lines for progress and
// success, red for failures, each after the moment it was written.
class TCheckStatusTabs : public QTabWidget {
    Q_OBJECT
public:
    explicit TCheckStatusTabs(QWidget* parent = nullptr);

    void AddAccount(std::int32_t accountId, const std::string& name);
    void RemoveAccount(std::int32_t accountId);
    void RenameAccount(std::int32_t accountId, const std::string& name);
    void AddLine(std::int32_t accountId, const std::string& text, bool error);
    void Clear(std::int32_t accountId);
    void ShowAccount(std::int32_t accountId);
    // The account of the active tab; -2 without tabs.
    std::int32_t CurrentAccount() const;
    // The log's plain text, for tests and copying.
    QString Log(std::int32_t accountId) const;
    QTextEdit* Editor(std::int32_t accountId) const;

Q_SIGNALS:
    // A log, whichever account's, asked for its menu at that point of the screen.
    void MenuRequested(const QPoint& globalPosition);

private:
    int TabOf(std::int32_t accountId) const;
};
