#pragma once
#include "ui/rules/rule_dialog.h"

#include <memory>

namespace Ui {
class frmAddEditFriend;
}

// A friend: one address (type 9), every address of a domain (10) or a mailing list
// (11). The address and the list text are remembered apart, so that switching the
// choice back and forth loses nothing.
class TfrmAddEditFriend : public TfrmRuleDialog {
    Q_OBJECT
public:
    // position -1 adds, proposing the two texts (either may be empty).
    TfrmAddEditFriend(QWidget* parent, std::int64_t position, const QString& address = {},
                      const QString& mailingList = {});
    ~TfrmAddEditFriend() override;

protected:
    void LoadConditions() override;
    std::uint8_t Condition() const override { return kEquals; }
    void ApplyEnabling(const TRuleControls&) override {}
    bool FillConditions(TGeneralFilterRecord& filter, const TRuleControls& controls) override;
    bool AsksKillAnyway() const override { return false; }

private:
    std::uint8_t Choice() const;
    void ChoiceChanged();
    void TextEdited(const QString& text);
    void ShowChoiceText();

    std::unique_ptr<Ui::frmAddEditFriend> Form;
    QString AddressText;
    QString MailingListText;
    std::uint8_t ShownChoice = kFriendAddress;
    bool Loading = true;
};
