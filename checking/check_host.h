#pragma once
#include "checking/check_account_results.h"

#include <cstdint>
#include <span>
#include <string>

class TInboxFile;
class TMessageRecord;

// What a check thread shows and stores through the program that runs it: the main
// window, or the headless host of quorvix-cli. Every call comes on the main thread; a
// worker waits until it returns, so the host may use the worker's inbox file and
// current message without a lock.
class TCheckHost {
public:
    virtual ~TCheckHost() = default;

    // The account's status line, blue or red (error).
    virtual void ShowStatus(std::int32_t accountId, const std::string& text, bool error) = 0;
    // A line of the log of all accounts, blue or red.
    virtual void WriteLog(const std::string& text, bool error) = 0;
    virtual void AccountStarted(std::int32_t accountId) = 0;

    // Appends the messages to the inbox file (which sets their Positions) and shows them.
    virtual void StoreNewMessages(TInboxFile& inbox, std::span<TMessageRecord> messages) = 0;
    virtual void MarkKilled(TInboxFile& inbox, std::int64_t position) = 0;
    virtual void RemoveMessage(TInboxFile& inbox, std::int64_t position) = 0;
    virtual void AddFlags(TInboxFile& inbox, std::int64_t position, std::uint16_t flags) = 0;

    // The new-mail prompt: whether this batch may show it, whether it is open, whether
    // the main window is hidden in the tray; a line for it (opening it when needed).
    virtual bool NewMailPromptAllowed() const = 0;
    virtual bool NewMailPromptOpen() const = 0;
    virtual bool HiddenInTray() const = 0;
    virtual void AddNewMailPromptLine(const std::string& text) = 0;

    // The thread has ended and its summary is written: the results go to the scheduler.
    virtual void CheckEnded(std::int32_t accountId, const TCheckAccountResults& results) = 0;

    // What the scheduler asks of the program. The bodies do nothing, for hosts that show
    // none of it.
    //
    // Whether any check is running or queued, after a dispatch.
    virtual void CheckingUnderWay(bool) {}
    // Status bar panel 2: what a batch does when it starts, and its summary when it ends.
    virtual void ShowBatchStarted(const std::string&) {}
    virtual void ShowBatchSummary(const std::string&) {}
    // The tray icon: busy during a batch; afterwards idle, or the batch's new mail when
    // the main window is hidden in the tray.
    virtual void ShowTrayBusy() {}
    virtual void ShowTrayIdle() {}
    virtual void ReportNewMailInTray(const TCheckAccountResults&) {}
    virtual void UpdateToolbar() {}
    // A batch may show the new-mail prompt until the prompt is closed; an open prompt
    // learns when the batch has ended.
    virtual void AllowNewMailPrompt() {}
    virtual void NewMailPromptBatchEnded() {}
    // How many accounts are checked at the same time: the main window's copy of the
    // setting; by default the setting itself.
    virtual int MaxCheckingThreadCount() const;
};
