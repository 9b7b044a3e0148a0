#pragma once
#include <QWidget>

#include <memory>

class TAccountRecord;
namespace Ui {
class TfraAccountCheckingInfo;
}

// When the account is checked: its own schedule, or the program's.
class TfraAccountCheckingInfo : public QWidget {
    Q_OBJECT
public:
    explicit TfraAccountCheckingInfo(QWidget* parent = nullptr);
    ~TfraAccountCheckingInfo() override;

    void Load(TAccountRecord& record);
    void Save(TAccountRecord& record) const;

private:
    void UpdateEnabling();

    std::unique_ptr<Ui::TfraAccountCheckingInfo> Form;
};
