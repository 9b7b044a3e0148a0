#pragma once
#include "ui/rules/rule_dialog.h"

#include <memory>

namespace Ui {
class frmAddEditDateFilter;
}

// A date rule: one day, or a range of days stored earlier first.
class TfrmAddEditDateFilter : public TfrmRuleDialog {
    Q_OBJECT
public:
    TfrmAddEditDateFilter(QWidget* parent, std::int64_t position);
    ~TfrmAddEditDateFilter() override;

protected:
    void LoadConditions() override;
    std::uint8_t Condition() const override;
    void ApplyEnabling(const TRuleControls& controls) override;
    bool FillConditions(TGeneralFilterRecord& filter, const TRuleControls& controls) override;

private:
    std::unique_ptr<Ui::frmAddEditDateFilter> Form;
};
