#pragma once
#include "checking/check_account_paras.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>

class QComboBox;
class TInboxFile;
namespace Ui {
class frmSendComplaintMessage;
}

// Complaints about one stored message: to administrator addresses of the domains the
// message names, or to addresses found in it, each with a template. "发送" hands the
// rows over as one request that sends them without checking mail.
class TfrmSendComplaintMessage : public QDialog {
    Q_OBJECT
public:
    TfrmSendComplaintMessage(QWidget* parent, TInboxFile& inbox, std::int64_t position);
    ~TfrmSendComplaintMessage() override;

    // After "发送": one complaint per row.
    TCheckAccountParas Request() const;

private:
    void AddDomainRows();
    void AddAddressRows();
    void AddRow(const QString& recipient, const QComboBox* templates);
    void UpdateEnabling();

    std::unique_ptr<Ui::frmSendComplaintMessage> Form;
    std::int32_t AccountId;
    std::int64_t Position;
};
