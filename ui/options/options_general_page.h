#pragma once
#include "ui/options/options_page.h"

#include <memory>

namespace Ui {
class TfraOptionsGeneral;
}

// The page "常规": start-up, sounds and the program update check.
class TfraOptionsGeneral : public TOptionsPage {
    Q_OBJECT
public:
    explicit TfraOptionsGeneral(QWidget* parent = nullptr);
    ~TfraOptionsGeneral() override;

    void Load(const TSettings& settings) override;
    void Save(TSettings& settings) override;

private:
    std::unique_ptr<Ui::TfraOptionsGeneral> Form;
};
