#pragma once
#include "filtering/filter_record.h"
#include "ui/rules/rule_logic.h"

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class TRecipientsMenu;
struct TCodeName;

// The frame every rule dialog shares: the condition area its form supplies, below it
// "则" with the action, the recipients button and "强行杀除", and the OK / Cancel / Help
// row. On OK it fills the record, runs the save check and writes the rule into the
// filters file; Position() is then where it went.
class TfrmRuleDialog : public QDialog {
    Q_OBJECT
public:
    bool Editing() const { return IsEditing; }
    std::int64_t Position() const { return RecordPosition; }
    const TFilterRecord& Record() const { return Working; }
    // Runs the enabling again (the condition choices are connected to it).
    void UpdateEnabling();

protected:
    // position -1 adds a rule.
    TfrmRuleDialog(QWidget* parent, std::uint8_t type, std::int64_t position, int helpTopic);

    // Called by the derived constructor once its form is set up: reads the rule when
    // editing, fills the lists and the controls, and runs the enabling once.
    void Initialise(QWidget* conditionArea, bool withActionArea = true);

    // The derived dialog's part.
    virtual void LoadConditions() = 0;
    virtual std::uint8_t Condition() const = 0;
    virtual std::uint8_t Condition2() const { return kUnset; }
    virtual std::string HeaderName() const { return {}; }
    virtual void ApplyEnabling(const TRuleControls& controls) = 0;
    // Validates (warning and focusing on a fault) and copies the conditions into the
    // record; false keeps the dialog open.
    virtual bool FillConditions(TGeneralFilterRecord& filter, const TRuleControls& controls) = 0;
    // Whether the kill-anyway question belongs to this dialog.
    virtual bool AsksKillAnyway() const { return true; }

    // A warning titled with the program's title; the focus goes to the control.
    void Warn(QWidget* control, const QString& text);

    std::uint8_t Type;
    TFilterRecord Working;
    bool Initialising = true;

private:
    void BuildActionArea(QVBoxLayout* layout);
    void ShowRecipientsMenu();
    void OkClicked();
    std::uint16_t& CurrentRecipients();

    bool IsEditing;
    std::int64_t RecordPosition;
    int HelpTopic;
    std::uint16_t ComplainTo;
    std::uint16_t SendErrorTo;
    bool WithActionArea = true;
    QLabel* lblThen = nullptr;
    QComboBox* cboActionType = nullptr;
    QPushButton* btnComplainTo = nullptr;
    QCheckBox* chkKillAnyway = nullptr;
    TRecipientsMenu* RecipientsMenu = nullptr;
};

// Fills a combo box with the named codes (the code as the item's number).
void FillCodeCombo(QComboBox* combo, const std::vector<TCodeName>& items);
// The number of the chosen item; kUnset when none.
std::uint8_t ChosenCode(const QComboBox* combo);
