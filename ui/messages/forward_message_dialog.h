#pragma once
#include "checking/check_account_paras.h"

#include <QDialog>

#include <cstdint>
#include <memory>

class TInboxFile;
namespace Ui {
class frmForwardMessage;
}

// Forwards one stored message to the user's own accounts (the addresses of the active
// accounts), with a copy to any address typed in.
class TfrmForwardMessage : public QDialog {
    Q_OBJECT
public:
    TfrmForwardMessage(QWidget* parent, TInboxFile& inbox, std::int64_t position);
    ~TfrmForwardMessage() override;

    // After OK: the one forward, without checking mail.
    TCheckAccountParas Request() const;

private:
    std::unique_ptr<Ui::frmForwardMessage> Form;
    std::int32_t AccountId;
    std::int64_t Position;
};
