#pragma once
#include "ui/rules/rule_dialog.h"

#include <memory>

namespace Ui {
class frmAddEditSizeFilter;
}

// A size rule: one size in bytes, or a range stored smaller first.
class TfrmAddEditSizeFilter : public TfrmRuleDialog {
    Q_OBJECT
public:
    TfrmAddEditSizeFilter(QWidget* parent, std::int64_t position);
    ~TfrmAddEditSizeFilter() override;

protected:
    void LoadConditions() override;
    std::uint8_t Condition() const override;
    void ApplyEnabling(const TRuleControls& controls) override;
    bool FillConditions(TGeneralFilterRecord& filter, const TRuleControls& controls) override;

private:
    std::unique_ptr<Ui::frmAddEditSizeFilter> Form;
};
