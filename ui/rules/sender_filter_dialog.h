#pragma once
#include "ui/rules/rule_dialog.h"

#include <memory>

namespace Ui {
class frmAddEditSenderFilter;
}

// A sender rule: a user-name and a domain condition, and the header fields the
// sender is looked for in ("更多" shows them).
class TfrmAddEditSenderFilter : public TfrmRuleDialog {
    Q_OBJECT
public:
    // position -1 adds; address proposes the rule for that address.
    TfrmAddEditSenderFilter(QWidget* parent, std::int64_t position, const QString& address = {});
    ~TfrmAddEditSenderFilter() override;

protected:
    void LoadConditions() override;
    std::uint8_t Condition() const override;
    std::uint8_t Condition2() const override;
    void ApplyEnabling(const TRuleControls& controls) override;
    bool FillConditions(TGeneralFilterRecord& filter, const TRuleControls& controls) override;

private:
    void ShowLookIn(bool shown);

    std::unique_ptr<Ui::frmAddEditSenderFilter> Form;
    QWidget* Area;
    QString Proposal;
};
