#pragma once
#include "ui/accounts/input_error.h"

#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

class TAccountRecord;
namespace Ui {
class TfraAccountMailServerInfo;
}

// The incoming (POP3) and outgoing (SMTP) servers and how the account logs in.
class TfraAccountMailServerInfo : public QWidget {
    Q_OBJECT
public:
    explicit TfraAccountMailServerInfo(QWidget* parent = nullptr);
    ~TfraAccountMailServerInfo() override;

    void Load(const TAccountRecord& record, TFrameMode mode);
    bool Validate(TFrameMode mode, std::int32_t ownId);
    void Save(TAccountRecord& record) const;
    void Summary(QStringList& lines) const;
    // Opens on the password (after an import, which brings no passwords).
    void FocusPassword();

private:
    void btnOutgoingServerSetupClick();

    std::unique_ptr<Ui::TfraAccountMailServerInfo> Form;
    // The outgoing login, kept until the frame saves.
    bool OutgoingSameAsIncoming = true;
    std::string OutgoingUserName;
    std::string OutgoingPassword;
};
