#pragma once
#include "checking/check_account_paras.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>

class TInboxFile;
namespace Ui {
class frmRetrieveMessage;
}

// Reads one stored message again from the server, whole or its first lines; the new
// reading replaces the stored record.
class TfrmRetrieveMessage : public QDialog {
    Q_OBJECT
public:
    TfrmRetrieveMessage(QWidget* parent, TInboxFile& inbox, std::int64_t position);
    ~TfrmRetrieveMessage() override;

    // After OK: a check of the account that reads the message again.
    TCheckAccountParas Request() const;

    void accept() override;

private:
    std::unique_ptr<Ui::frmRetrieveMessage> Form;
    std::int32_t AccountId;
    std::int64_t Position;
    std::string Uidl;
    std::int32_t Lines = 0;
};
