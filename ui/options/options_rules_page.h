#pragma once
#include "ui/options/options_page.h"


#include <cstdint>
#include <memory>

class QPushButton;
class TRecipientsMenu;
namespace Ui {
class TfraOptionsRules;
}

// The page "邮件规则": the rule kinds applied at a check, the defaults of a new rule
// and the rule update check. Its two apply buttons change the filters file at once.
class TfraOptionsRules : public TOptionsPage {
    Q_OBJECT
public:
    explicit TfraOptionsRules(QWidget* parent = nullptr);
    ~TfraOptionsRules() override;

    void Load(const TSettings& settings) override;
    void Save(TSettings& settings) override;

private:
    // Edits the set with the recipients menu below the button.
    void EditRecipients(QPushButton* button, std::uint16_t& set);
    // Asks the question, then gives every rule with the action the set.
    void ApplyToRules(int question, std::uint8_t action, std::uint16_t set);

    std::unique_ptr<Ui::TfraOptionsRules> Form;
    TRecipientsMenu* Menu;
    std::uint16_t ComplainTo = 0;
    std::uint16_t ErrorTo = 0;
    // A click on the button that opened the menu also closes it; that click must not
    // open it again.
};
