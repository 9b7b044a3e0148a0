/*
 * Edits the rule options. Each rule type becomes a checkable list item carrying its code, and the
 * default action combo carries action numbers. The recipient sets for error messages and
 * complaints are held in ErrorTo and ComplainTo between Load and Save. The recipient buttons edit
 * these sets through the page's TRecipientsMenu. The apply buttons write a set straight into the
 * filters file after asking, apart from Save.
 */
#include "ui/options/options_rules_page.h"
#include "ui_options_rules_page.h"

#include "app/settings.h"
#include "filtering/filter_lists.h"
#include "filtering/filter_codes.h"
#include "filtering/filters_file.h"
#include "ui/common/busy_cursor.h"
#include "ui/common/qt_text.h"
#include "ui/common/recipients_menu.h"
#include "ui/common/window_helpers.h"

#include <QMessageBox>

TfraOptionsRules::TfraOptionsRules(QWidget* parent)
    : TOptionsPage(parent), Form(std::make_unique<Ui::TfraOptionsRules>()), Menu(new TRecipientsMenu(this))
{
    Form->setupUi(this);
    for (const TCodeName& type : RuleTypeList()) {
        auto* item = new QListWidgetItem(ToQString(type.Name), Form->clbActiveFilterType);
        // The code is stored on the item, so Load and Save look up each setting by code rather
        // than by list position.
        item->setData(Qt::UserRole, type.Code);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    }
    // Adds every action number from kAcceptAction through kErrorAndKillAction inclusive, with the
    // number as the item's data.
    for (std::uint8_t action = kAcceptAction; action <= kErrorAndKillAction; ++action)
        Form->cboDefaultFilterActionType->addItem(ToQString(ActionName(action)), action);
    Bind(Form->chkAutoCheckForFilterUpdates, &TSettings::AutoCheckForFilterUpdates,
         &TSettings::SetAutoCheckForFilterUpdates);
    connect(Form->btnDefaultErrorMessageRecipients, &QPushButton::clicked, this,
            [this] { EditRecipients(Form->btnDefaultErrorMessageRecipients, ErrorTo); });
    connect(Form->btnDefaultComplaintRecipients, &QPushButton::clicked, this,
            [this] { EditRecipients(Form->btnDefaultComplaintRecipients, ComplainTo); });
    connect(Form->btnApplyDefaultErrorMessageRecipients, &QPushButton::clicked, this,
            [this] { ApplyToRules(1242, kErrorAndKillAction, ErrorTo); });
    connect(Form->btnApplyDefaultComplaintRecipients, &QPushButton::clicked, this,
            [this] { ApplyToRules(1243, kComplainAndKillAction, ComplainTo); });
}

TfraOptionsRules::~TfraOptionsRules() = default;

void TfraOptionsRules::Load(const TSettings& settings)
{
    for (int i = 0; i < Form->clbActiveFilterType->count(); ++i) {
        QListWidgetItem* item = Form->clbActiveFilterType->item(i);
        // Reads back the rule type code stored on the item in the constructor.
        item->setCheckState(settings.FilterTypeActive(item->data(Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
    }
    SelectComboItemByNumber(Form->cboDefaultFilterActionType, settings.DefaultFilterActionType());
    ComplainTo = static_cast<std::uint16_t>(settings.DefaultComplainToActionExtInfo());
    ErrorTo = static_cast<std::uint16_t>(settings.DefaultSendErrorMessageToActionExtInfo());
    TOptionsPage::Load(settings);
}

void TfraOptionsRules::Save(TSettings& settings)
{
    for (int i = 0; i < Form->clbActiveFilterType->count(); ++i) {
        const QListWidgetItem* item = Form->clbActiveFilterType->item(i);
        settings.SetFilterTypeActive(item->data(Qt::UserRole).toInt(), item->checkState() == Qt::Checked);
    }
    // With no item chosen, the stored default action is left unchanged.
    if (Form->cboDefaultFilterActionType->currentIndex() >= 0)
        settings.SetDefaultFilterActionType(Form->cboDefaultFilterActionType->currentData().toInt());
    settings.SetDefaultSendErrorMessageToActionExtInfo(ErrorTo);
    settings.SetDefaultComplainToActionExtInfo(ComplainTo);
    TOptionsPage::Save(settings);
}

void TfraOptionsRules::EditRecipients(QPushButton* button, std::uint16_t& set)
{
    // The set changes only when PopUp returns true; otherwise the previous bits stay.
    if (Menu->PopUp(button, set))
        set = static_cast<std::uint16_t>(Menu->Bits());
}

void TfraOptionsRules::ApplyToRules(int question, std::uint8_t action, std::uint16_t set)
{
    if (QMessageBox::question(this, MessageText(1108), MessageText(question), QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    TBusyCursor busy;
    // Writes the filters file at once, with the busy cursor shown until the call returns. This
    // change does not wait for Save.
    TFiltersFile().SetRecipientsForAction(action, set);
}
