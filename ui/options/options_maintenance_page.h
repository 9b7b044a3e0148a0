#pragma once
#include "ui/options/options_page.h"

#include <memory>

namespace Ui {
class TfraOptionsMaintenance;
}

// The page "维护": clearing folders at exit and when files are compacted.
class TfraOptionsMaintenance : public TOptionsPage {
    Q_OBJECT
public:
    explicit TfraOptionsMaintenance(QWidget* parent = nullptr);
    ~TfraOptionsMaintenance() override;

    void Load(const TSettings& settings) override;
    void Save(TSettings& settings) override;

private:
    std::unique_ptr<Ui::TfraOptionsMaintenance> Form;
};
