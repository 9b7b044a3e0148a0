/*
 * Lets the user choose when an account is checked. Load fills the controls from the record, Save
 * writes them back, and UpdateEnabling greys the account's own controls. When the account uses the
 * program's schedule, both Load and Save first copy that schedule into the record, so Load can
 * change the record it is given.
 */
#include "ui/accounts/account_checking_info_frame.h"

#include "app/settings.h"
#include "storage/account_record.h"
#include "ui_account_checking_info_frame.h"


namespace {

// The program's schedule in place of the account's own.
void CopyProgramSchedule(TAccountRecord& record)
{
    // Only the first of the program's specified times is kept; with none, the time is 0.
    TSettings settings;
    record.TimeCheck = settings.TimeCheck();
    record.IntervalMinutes = static_cast<std::int16_t>(settings.IntervalMinutes());
    record.CheckAtSpecifiedTime = settings.CheckAtSpecifiedTime();
    const std::vector<TDateTime> times = settings.SpecifiedTimes();
    record.SpecifiedTime = times.empty() ? 0 : times.front();
    record.CheckOnStartup = settings.CheckAllOnStartup();
}

QTime TimeOfDay(TDateTime time)
{
    int hour, minute, second, millisecond;
    // Milliseconds are dropped, since the time control shows at most seconds.
    DecodeTime(time, hour, minute, second, millisecond);
    return QTime(hour, minute, second);
}

} // namespace

TfraAccountCheckingInfo::TfraAccountCheckingInfo(QWidget* parent)
    : QWidget(parent), Form(std::make_unique<Ui::TfraAccountCheckingInfo>())
{
    Form->setupUi(this);
    // Any change to one of these three boxes can enable or disable other controls.
    for (QCheckBox* box : {Form->chkUseDefaultCheckingSettings, Form->chkTimeCheck, Form->chkCheckAtSpecifiedTime})
        connect(box, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
}

TfraAccountCheckingInfo::~TfraAccountCheckingInfo() = default;

void TfraAccountCheckingInfo::Load(TAccountRecord& record)
{
    Form->chkUseDefaultCheckingSettings->setChecked(!record.OwnCheckingSettings);
    // The controls then show the program's schedule, greyed, rather than stale values of the
    // account.
    if (!record.OwnCheckingSettings)
        CopyProgramSchedule(record);
    Form->chkCheckOnStartup->setChecked(record.CheckOnStartup);
    Form->chkTimeCheck->setChecked(record.TimeCheck);
    Form->spnedtIntervalMinutes->setValue(record.IntervalMinutes);
    Form->chkCheckAtSpecifiedTime->setChecked(record.CheckAtSpecifiedTime);
    Form->dtpSpecifiedTime->setTime(TimeOfDay(record.SpecifiedTime));
    UpdateEnabling();
}

void TfraAccountCheckingInfo::Save(TAccountRecord& record) const
{
    record.OwnCheckingSettings = !Form->chkUseDefaultCheckingSettings->isChecked();
    if (!record.OwnCheckingSettings) {
        CopyProgramSchedule(record);
        // The controls are ignored, so edits made before ticking the box are not stored.
        return;
    }
    record.CheckOnStartup = Form->chkCheckOnStartup->isChecked();
    record.TimeCheck = Form->chkTimeCheck->isChecked();
    record.IntervalMinutes = static_cast<std::int16_t>(Form->spnedtIntervalMinutes->value());
    record.CheckAtSpecifiedTime = Form->chkCheckAtSpecifiedTime->isChecked();
    const QTime time = Form->dtpSpecifiedTime->time();
    // The value starts at 0, so a time that fails to encode is stored as 0.
    TDateTime value = 0;
    TryEncodeTime(time.hour(), time.minute(), time.second(), 0, value);
    record.SpecifiedTime = value;
}

void TfraAccountCheckingInfo::UpdateEnabling()
{
    const bool own = !Form->chkUseDefaultCheckingSettings->isChecked();
    Form->chkCheckOnStartup->setEnabled(own);
    Form->chkTimeCheck->setEnabled(own);
    Form->chkCheckAtSpecifiedTime->setEnabled(own);
    // The interval is editable only with the account's own settings and timed checking ticked; the
    // specified time works the same way with its own box.
    Form->spnedtIntervalMinutes->setEnabled(own && Form->chkTimeCheck->isChecked());
    Form->lblIntervalMinutes->setEnabled(own);
    Form->dtpSpecifiedTime->setEnabled(own && Form->chkCheckAtSpecifiedTime->isChecked());
}
