#pragma once
#include "checking/check_host.h"

#include <functional>
#include <map>

// The check host of quorvix-cli: stores messages as the main window does (folder counts
// in the inbox header kept in step) and prints what the window would show: status lines
// as ACCOUNT<TAB>TEXT (errors with "!" before the text), log lines as *<TAB>TEXT, the
// summary of each batch as =<TAB>TEXT.
class TCliCheckHost : public TCheckHost {
public:
    // batchEnded is called after each batch summary is printed.
    explicit TCliCheckHost(std::function<void()> batchEnded);

    void ShowStatus(std::int32_t accountId, const std::string& text, bool error) override;
    void WriteLog(const std::string& text, bool error) override;
    void AccountStarted(std::int32_t) override {}

    void StoreNewMessages(TInboxFile& inbox, std::span<TMessageRecord> messages) override;
    void MarkKilled(TInboxFile& inbox, std::int64_t position) override;
    void RemoveMessage(TInboxFile& inbox, std::int64_t position) override;
    void AddFlags(TInboxFile& inbox, std::int64_t position, std::uint16_t flags) override;

    // Nothing here can show a prompt.
    bool NewMailPromptAllowed() const override { return false; }
    bool NewMailPromptOpen() const override { return false; }
    bool HiddenInTray() const override { return false; }
    void AddNewMailPromptLine(const std::string&) override {}

    // The scheduler takes each thread's end through the thread's own host.
    void CheckEnded(std::int32_t, const TCheckAccountResults&) override {}

    void ShowBatchSummary(const std::string& text) override;

private:
    const std::string& AccountName(std::int32_t accountId);

    std::function<void()> BatchEnded;
    std::map<std::int32_t, std::string> Names;
};
