/*
 * Handles the messages page. Four settings go through base class bindings. Each of the two recent
 * views, inbox and killed, is three radio buttons plus a days box, gathered into a TRecentView and
 * loaded and saved by hand. Save compares the stored type and days with the new ones before
 * overwriting them, and keeps the result in InboxChanged and KilledChanged for the caller to read
 * afterwards. UpdateEnabling ties the seconds box to the auto-mark box and each days box to its
 * last-days option.
 */
#include "ui/options/options_messages_page.h"
#include "ui_options_messages_page.h"

#include "app/settings.h"
#include "ui/options/options_enabling.h"

#include <QButtonGroup>

TfraOptionsMessages::TfraOptionsMessages(QWidget* parent)
    : TOptionsPage(parent), Form(std::make_unique<Ui::TfraOptionsMessages>())
{
    Form->setupUi(this);
    // Types is indexed by the stored type: 0 is last start-up, 1 is last check, 2 is last days.
    Inbox = {{Form->optInboxRecentShowLastStartup, Form->optInboxRecentShowLastCheck, Form->optInboxRecentShowLastDays},
             Form->spnedtInboxRecentShowLastDays};
    Killed = {{Form->optKilledRecentShowLastStartup, Form->optKilledRecentShowLastCheck,
               Form->optKilledRecentShowLastDays},
              Form->spnedtKilledRecentShowLastDays};
    // Both groups sit on one page; each is a choice of its own.
    for (const TRecentView* view : {&Inbox, &Killed}) {
        // A separate group per view makes each set of three options exclusive only among itself.
        // The groups are parented to the page.
        auto* group = new QButtonGroup(this);
        for (QRadioButton* option : view->Types)
            group->addButton(option);
    }
    Bind(Form->chkAutoMarkAsRead, &TSettings::AutoMarkAsRead, &TSettings::SetAutoMarkAsRead);
    Bind(Form->spnedtAutoMarkAsReadAfterSeconds, &TSettings::AutoMarkAsReadAfterSeconds,
         &TSettings::SetAutoMarkAsReadAfterSeconds);
    Bind(Form->chkSaveACopyOfKilledMessages, &TSettings::SaveACopyOfKilledMessages,
         &TSettings::SetSaveACopyOfKilledMessages);
    Bind(Form->chkShowWarningBeforeReportSpam, &TSettings::ShowWarningBeforeReportSpam,
         &TSettings::SetShowWarningBeforeReportSpam);
    // The two last-days options are switches. Toggled fires both when such an option becomes
    // checked and when it is left, so its days box turns on and off.
    Switches({Form->chkAutoMarkAsRead, Form->optInboxRecentShowLastDays, Form->optKilledRecentShowLastDays});
}

TfraOptionsMessages::~TfraOptionsMessages() = default;

void TfraOptionsMessages::LoadRecent(const TRecentView& view, int type, int days)
{
    // A stored type outside 0..2 checks the first option. Days are loaded even when the days box
    // will end up disabled.
    view.Types[type >= 0 && type <= 2 ? type : 0]->setChecked(true);
    view.Days->setValue(days);
}

int TfraOptionsMessages::TypeOf(const TRecentView& view)
{
    // Gives 0 when neither of the later options is checked, including when no option is checked at
    // all.
    return view.Types[1]->isChecked() ? 1 : view.Types[2]->isChecked() ? 2 : 0;
}

void TfraOptionsMessages::Load(const TSettings& settings)
{
    LoadRecent(Inbox, settings.ShowInboxRecentMessagesType(), settings.ShowInboxRecentLastDays());
    LoadRecent(Killed, settings.ShowKilledRecentMessagesType(), settings.ShowKilledRecentLastDays());
    // Runs after the radio buttons are set, so the UpdateEnabling it calls sees them.
    TOptionsPage::Load(settings);
}

void TfraOptionsMessages::Save(TSettings& settings)
{
    TOptionsPage::Save(settings);
    // The comparison reads the stored values before the setters below overwrite them. Placed after
    // those setters, it would always compare a value with itself and report no change.
    InboxChanged = RecentViewChanged(settings.ShowInboxRecentMessagesType(), settings.ShowInboxRecentLastDays(),
                                     TypeOf(Inbox), Inbox.Days->value());
    settings.SetShowInboxRecentMessagesType(TypeOf(Inbox));
    settings.SetShowInboxRecentLastDays(Inbox.Days->value());
    KilledChanged = RecentViewChanged(settings.ShowKilledRecentMessagesType(), settings.ShowKilledRecentLastDays(),
                                      TypeOf(Killed), Killed.Days->value());
    settings.SetShowKilledRecentMessagesType(TypeOf(Killed));
    settings.SetShowKilledRecentLastDays(Killed.Days->value());
}

void TfraOptionsMessages::UpdateEnabling()
{
    const bool autoMark = Form->chkAutoMarkAsRead->isChecked();
    Form->spnedtAutoMarkAsReadAfterSeconds->setEnabled(autoMark);
    Form->lblAutoMarkAsReadAfterSeconds->setEnabled(autoMark);
    Form->spnedtInboxRecentShowLastDays->setEnabled(Form->optInboxRecentShowLastDays->isChecked());
    Form->lblInboxRecentShowLastDays->setEnabled(Form->optInboxRecentShowLastDays->isChecked());
    Form->spnedtKilledRecentShowLastDays->setEnabled(Form->optKilledRecentShowLastDays->isChecked());
    Form->lblKilledRecentShowLastDays->setEnabled(Form->optKilledRecentShowLastDays->isChecked());
}
