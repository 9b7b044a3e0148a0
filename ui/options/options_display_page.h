#pragma once
#include "ui/options/options_page.h"

#include <memory>

namespace Ui {
class TfraOptionsDisplay;
}

// The page "显示": font size, hints, tool bar, status bar, the new-mail prompt and the
// tray report.
class TfraOptionsDisplay : public TOptionsPage {
    Q_OBJECT
public:
    explicit TfraOptionsDisplay(QWidget* parent = nullptr);
    ~TfraOptionsDisplay() override;

    void Load(const TSettings& settings) override;
    void Save(TSettings& settings) override;

protected:
    void UpdateEnabling() override;

private:
    std::unique_ptr<Ui::TfraOptionsDisplay> Form;
};
