#pragma once
#include "ui/accounts/input_error.h"

#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <memory>

class TAccountRecord;
namespace Ui {
class TfraAccountCommonInfo;
}

// The account's name, the user's name and e-mail address.
class TfraAccountCommonInfo : public QWidget {
    Q_OBJECT
public:
    explicit TfraAccountCommonInfo(QWidget* parent = nullptr);
    ~TfraAccountCommonInfo() override;

    void Load(const TAccountRecord& record, TFrameMode mode);
    // ownId: the account being edited (EditAccountMode), whose own name is no duplicate.
    bool Validate(TFrameMode mode, std::int32_t ownId);
    void Save(TAccountRecord& record) const;
    void Summary(QStringList& lines) const;

private:
    std::unique_ptr<Ui::TfraAccountCommonInfo> Form;
};
