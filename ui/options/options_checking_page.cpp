/*
 * The page keeps its own TCheckTimeList of specified times, and the list widget only mirrors it,
 * so row i stands for Times.Minutes()[i]. Load rebuilds the list from the settings and shows it.
 * The add, update and delete buttons change Times and then refill the widget through FillList.
 * Save writes the bound controls and then the list back. Enabling comes from CheckingEnabling, fed
 * with the two switches and whether a row is selected.
 */
#include "ui/options/options_checking_page.h"
#include "ui_options_checking_page.h"

#include "app/settings.h"
#include "ui/common/qt_text.h"
#include "ui/options/options_enabling.h"

#include <QMessageBox>

TfraOptionsChecking::TfraOptionsChecking(QWidget* parent)
    : TOptionsPage(parent), Form(std::make_unique<Ui::TfraOptionsChecking>())
{
    Form->setupUi(this);
    Bind(Form->chkCheckAllOnStartup, &TSettings::CheckAllOnStartup, &TSettings::SetCheckAllOnStartup);
    Bind(Form->chkTimeCheck, &TSettings::TimeCheck, &TSettings::SetTimeCheck);
    Bind(Form->spnedtIntervalMinutes, &TSettings::IntervalMinutes, &TSettings::SetIntervalMinutes);
    Bind(Form->chkCheckAtSpecifiedTime, &TSettings::CheckAtSpecifiedTime, &TSettings::SetCheckAtSpecifiedTime);
    Switches({Form->chkTimeCheck, Form->chkCheckAtSpecifiedTime});
    connect(Form->lstSpecifiedTime, &QListWidget::currentRowChanged, this, [this](int row) {
        // FillList clears the widget, which reports row -1; the picker then keeps its time.
        if (row >= 0)
            Form->dtpSpecifiedTime->setTime(QTime(Times.Minutes()[row] / 60, Times.Minutes()[row] % 60));
        UpdateEnabling();
    });
    connect(Form->btnAddSpecifiedTime, &QPushButton::clicked, this, &TfraOptionsChecking::AddTime);
    connect(Form->btnUpdateSpecifiedTime, &QPushButton::clicked, this, &TfraOptionsChecking::UpdateTime);
    connect(Form->btnDeleteSpecifiedTime, &QPushButton::clicked, this, &TfraOptionsChecking::DeleteTime);
}

TfraOptionsChecking::~TfraOptionsChecking() = default;

void TfraOptionsChecking::Load(const TSettings& settings)
{
    Times = TCheckTimeList(settings.SpecifiedTimes());
    // Selects the first time, or nothing when the list is empty.
    FillList(Times.Minutes().empty() ? -1 : 0);
    TOptionsPage::Load(settings);
}

void TfraOptionsChecking::Save(TSettings& settings)
{
    TOptionsPage::Save(settings);
    Times.Save(settings);
}

void TfraOptionsChecking::UpdateEnabling()
{
    // Update and delete need a row that SelectedIndex accepts, not just any current row.
    const TCheckingEnabling e = CheckingEnabling(Form->chkTimeCheck->isChecked(),
                                                 Form->chkCheckAtSpecifiedTime->isChecked(), SelectedIndex() >= 0);
    Form->spnedtIntervalMinutes->setEnabled(e.IntervalMinutes);
    Form->lblIntervalMinutes->setEnabled(e.IntervalMinutes);
    Form->lstSpecifiedTime->setEnabled(e.TimeList);
    Form->dtpSpecifiedTime->setEnabled(e.TimeList);
    Form->btnAddSpecifiedTime->setEnabled(e.Add);
    Form->btnUpdateSpecifiedTime->setEnabled(e.UpdateDelete);
    Form->btnDeleteSpecifiedTime->setEnabled(e.UpdateDelete);
}

int TfraOptionsChecking::PickedMinutes()
{
    const QTime time = Form->dtpSpecifiedTime->time();
    // Writing the cut time back shows in the picker the value that is stored, e.g. 7:15:40 becomes
    // 7:15.
    Form->dtpSpecifiedTime->setTime(QTime(time.hour(), time.minute()));
    return time.hour() * 60 + time.minute();
}

void TfraOptionsChecking::ShowDuplicate(int minutes)
{
    Form->dtpSpecifiedTime->setFocus();
    QMessageBox::information(this, AppTitle(), MessageText(1031, {ToQString(TimeOfDayText(minutes))}));
}

void TfraOptionsChecking::AddTime()
{
    const int minutes = PickedMinutes();
    const int index = Times.Add(minutes);
    // A refused duplicate leaves Times and the widget untouched; only the message shows.
    if (index < 0)
        return ShowDuplicate(minutes);
    // The sorted insert may put the new time on any row, so the refill selects the index Add
    // returned.
    FillList(index);
}

void TfraOptionsChecking::UpdateTime()
{
    const int selected = SelectedIndex();
    if (selected < 0)
        return;
    const int minutes = PickedMinutes();
    // Update may move the entry: changing 6:00 to 23:00 in {6:00, 12:00} returns index 1.
    const int index = Times.Update(selected, minutes);
    if (index < 0)
        return ShowDuplicate(minutes);
    FillList(index);
}

void TfraOptionsChecking::DeleteTime()
{
    const int selected = SelectedIndex();
    if (selected >= 0)
        FillList(Times.Delete(selected));
}

void TfraOptionsChecking::FillList(int selected)
{
    Form->lstSpecifiedTime->clear();
    for (int minutes : Times.Minutes())
        Form->lstSpecifiedTime->addItem(QString::fromStdString(TimeOfDayText(minutes)));
    // Setting the row fires currentRowChanged, which moves the picker to that time.
    Form->lstSpecifiedTime->setCurrentRow(selected);
    UpdateEnabling();
}

int TfraOptionsChecking::SelectedIndex() const
{
    const QListWidgetItem* item = Form->lstSpecifiedTime->currentItem();
    // A current item that is not selected counts as none, which keeps update and delete disabled.
    return item && item->isSelected() ? Form->lstSpecifiedTime->row(item) : -1;
}
