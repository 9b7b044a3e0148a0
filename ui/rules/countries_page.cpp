/*
 * Builds the countries page in code: a checkable list of countries and a combo for the action
 * taken on their mail. Every change goes straight to the countries file through a fresh
 * TCountriesFile. The combo writes its action on each index change, and a row writes its blocked
 * flag when its check box toggles. There is no separate save step. The list stays empty until Load
 * is called.
 */
#include "ui/rules/countries_page.h"

#include "filtering/countries_file.h"
#include "filtering/filter_codes.h"
#include "filtering/filter_lists.h"
#include "ui/common/qt_text.h"
#include "ui/common/window_helpers.h"
#include "ui/rules/rule_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

TCountriesPage::TCountriesPage(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    lvwCountry = new QTreeWidget(this);
    lvwCountry->setObjectName("lvwCountry");
    lvwCountry->setAccessibleName(QStringLiteral("国家"));
    lvwCountry->setHeaderLabels({QStringLiteral("代码"), QStringLiteral("名称")});
    lvwCountry->setRootIsDecorated(false);
    lvwCountry->setUniformRowHeights(true);
    lvwCountry->setAllColumnsShowFocus(true);
    lvwCountry->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    layout->addWidget(lvwCountry);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("动作(&T):"), this);
    cboCountryFilterActionType = new QComboBox(this);
    cboCountryFilterActionType->setObjectName("cboCountryFilterActionType");
    cboCountryFilterActionType->setAccessibleName(QStringLiteral("动作"));
    label->setBuddy(cboCountryFilterActionType);
    // Only these three actions are offered. Each item carries its action code as data, which
    // ChosenCode reads back.
    for (std::uint8_t action : {kMarkSuspiciousAction, kMarkSpamAction, kKillAction})
        cboCountryFilterActionType->addItem(ToQString(ActionName(action)), action);
    SelectComboItemByNumber(cboCountryFilterActionType, TCountriesFile().CountryAction());
    row->addWidget(label);
    row->addWidget(cboCountryFilterActionType);
    row->addStretch();
    layout->addLayout(row);
    connect(cboCountryFilterActionType, &QComboBox::currentIndexChanged, this,
            [this] { TCountriesFile().SetCountryAction(ChosenCode(cboCountryFilterActionType)); });
    connect(lvwCountry, &QTreeWidget::itemChanged, this, &TCountriesPage::RowChanged);
}

void TCountriesPage::Load()
{
    // Blocks itemChanged while rows are built and their check states set. Otherwise each
    // setCheckState would reach RowChanged and rewrite a blocked flag.
    const QSignalBlocker blocker(lvwCountry);
    lvwCountry->clear();
    for (const TCountryInfo& country : TCountriesFile().Countries()) {
        auto* row = new QTreeWidgetItem(lvwCountry, {ToQString(country.Code), ToQString(country.Name)});
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, country.Blocked ? Qt::Checked : Qt::Unchecked);
    }
    if (lvwCountry->topLevelItemCount() > 0)
        lvwCountry->setCurrentItem(lvwCountry->topLevelItem(0));
    IsLoaded = true;
}

void TCountriesPage::RowChanged(QTreeWidgetItem* row, int column)
{
    // Only column 0 has a check box. Its text, the country code, is the key under which the flag
    // is stored.
    if (column == 0)
        TCountriesFile().SetBlocked(FromQString(row->text(0)), row->checkState(0) == Qt::Checked);
}
