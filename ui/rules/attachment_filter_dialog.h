/*
 * An attachment rule has a condition and nothing else to enter.
 */
#pragma once
#include "ui/rules/rule_dialog.h"

#include <memory>

namespace Ui {
class frmAddEditAttachmentFilter;
}

// An attachment rule: the condition alone.
class TfrmAddEditAttachmentFilter : public TfrmRuleDialog {
    Q_OBJECT
public:
    TfrmAddEditAttachmentFilter(QWidget* parent, std::int64_t position);
    ~TfrmAddEditAttachmentFilter() override;

protected:
    void LoadConditions() override;
    std::uint8_t Condition() const override;
    // No control depends on the chosen condition, so there is nothing to enable or disable.
    void ApplyEnabling(const TRuleControls&) override {}
    // There are no condition fields to copy into the record, so filling always succeeds.
    bool FillConditions(TGeneralFilterRecord&, const TRuleControls&) override { return true; }

private:
    std::unique_ptr<Ui::frmAddEditAttachmentFilter> Form;
};
