#pragma once
#include "storage/account_record.h"

#include <QDialog>

#include <cstdint>
#include <memory>

class TfraAccountCommonInfo;
class TfraAccountEventsInfo;
class TfraAccountMailProgramInfo;
class TfraAccountMailServerInfo;
class TfraAccountReceiveMessagesInfo;
class TfraAccountWebpageInfo;
namespace Ui {
class TfrmAddAccount;
}

// The add-account wizard: general information, servers, how mail is read, mail
// program and web page, events, then a summary; each page is checked before the next.
// The account starts from the default account properties.
class TfrmAddAccount : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAddAccount(QWidget* parent = nullptr);
    ~TfrmAddAccount() override;

    // The new account's Id; -1 until one was added.
    std::int32_t AccountId() const { return NewId; }
    // Adding the account added a mail program or web page.
    bool ProgramsChanged() const { return ProgramsAdded; }

    static constexpr int kPageCount = 6;
    int Page() const;

private:
    void ShowPage(int page);
    bool ValidatePage(int page);
    void btnNextClick();
    void btnPreviousClick();
    void Finish();

    std::unique_ptr<Ui::TfrmAddAccount> Form;
    TfraAccountCommonInfo* Common;
    TfraAccountMailServerInfo* MailServer;
    TfraAccountReceiveMessagesInfo* ReceiveMessages;
    TfraAccountMailProgramInfo* MailProgram;
    TfraAccountWebpageInfo* Webpage;
    TfraAccountEventsInfo* Events;
    TAccountRecord Account;
    std::int32_t NewId = -1;
    bool ProgramsAdded = false;
};
