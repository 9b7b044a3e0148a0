#pragma once
#include "ui/options/options_page.h"

#include <memory>

namespace Ui {
class TfraOptionsAdvanced;
}

// The page "高级": rule overrides, thread and open-file limits, the troubleshooting log,
// passwords in the desktop keyring.
class TfraOptionsAdvanced : public TOptionsPage {
    Q_OBJECT
public:
    explicit TfraOptionsAdvanced(QWidget* parent = nullptr);
    ~TfraOptionsAdvanced() override;

protected:
    void UpdateEnabling() override;

private:
    std::unique_ptr<Ui::TfraOptionsAdvanced> Form;
};
