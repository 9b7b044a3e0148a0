#pragma once
#include "ui/rules/rule_dialog.h"

#include <memory>

namespace Ui {
class frmAddEditPriorityFilter;
}

// A priority rule: one priority, or a range that reopens in the order it was entered.
class TfrmAddEditPriorityFilter : public TfrmRuleDialog {
    Q_OBJECT
public:
    TfrmAddEditPriorityFilter(QWidget* parent, std::int64_t position);
    ~TfrmAddEditPriorityFilter() override;

protected:
    void LoadConditions() override;
    std::uint8_t Condition() const override;
    void ApplyEnabling(const TRuleControls& controls) override;
    bool FillConditions(TGeneralFilterRecord& filter, const TRuleControls& controls) override;

private:
    std::unique_ptr<Ui::frmAddEditPriorityFilter> Form;
};
