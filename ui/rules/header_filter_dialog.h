#pragma once
#include "ui/rules/rule_dialog.h"

#include <memory>

namespace Ui {
class frmAddEditHeaderFilter;
}

// A header rule: a field name (listed or typed) and a condition on its value.
class TfrmAddEditHeaderFilter : public TfrmRuleDialog {
    Q_OBJECT
public:
    // position -1 adds; a name and value propose a "包含" rule.
    TfrmAddEditHeaderFilter(QWidget* parent, std::int64_t position, const QString& name = {},
                            const QString& value = {}, bool addressOnly = false);
    ~TfrmAddEditHeaderFilter() override;

protected:
    void LoadConditions() override;
    std::uint8_t Condition() const override;
    std::string HeaderName() const override;
    void ApplyEnabling(const TRuleControls& controls) override;
    bool FillConditions(TGeneralFilterRecord& filter, const TRuleControls& controls) override;

private:
    std::unique_ptr<Ui::frmAddEditHeaderFilter> Form;
    QString ProposedName;
    QString ProposedValue;
    bool ProposedAddressOnly;
};
