#pragma once
#include "ui/rules/rule_dialog.h"

#include <memory>

namespace Ui {
class frmAddEditSubjectMessageTextFilter;
}

// A subject rule (type 1, one line) or a message-text rule (type 2, several lines),
// with an optional wildcard pattern.
class TfrmAddEditSubjectMessageTextFilter : public TfrmRuleDialog {
    Q_OBJECT
public:
    // position -1 adds; text proposes a "包含" rule for that text.
    TfrmAddEditSubjectMessageTextFilter(QWidget* parent, std::uint8_t type, std::int64_t position,
                                        const QString& text = {});
    ~TfrmAddEditSubjectMessageTextFilter() override;

protected:
    void LoadConditions() override;
    std::uint8_t Condition() const override;
    void ApplyEnabling(const TRuleControls& controls) override;
    bool FillConditions(TGeneralFilterRecord& filter, const TRuleControls& controls) override;

private:
    QString Text() const;

    std::unique_ptr<Ui::frmAddEditSubjectMessageTextFilter> Form;
    QString Proposal;
};
