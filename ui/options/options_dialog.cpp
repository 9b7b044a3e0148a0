/*
 * Builds the options dialog as a tab control of option pages. Each page is loaded from one
 * TSettings when the dialog opens and kept in Pages in tab order. "确定" asks every page to
 * Validate, saves all pages into a fresh TSettings and, when the keyring choice changed, moves the
 * stored passwords. The Messages page is kept in its own pointer so the opener can ask whether its
 * recent views changed.
 */
#include "ui/options/options_dialog.h"
#include "ui_options_dialog.h"

#include "app/password_store.h"
#include "app/settings.h"
#include "storage/password_moves.h"
#include "ui/common/help.h"
#include "ui/options/options_advanced_page.h"
#include "ui/options/options_checking_page.h"
#include "ui/options/options_complaints_page.h"
#include "ui/options/options_connection_page.h"
#include "ui/options/options_display_page.h"
#include "ui/options/options_general_page.h"
#include "ui/options/options_learned_filter_page.h"
#include "ui/options/options_maintenance_page.h"
#include "ui/options/options_messages_page.h"
#include "ui/options/options_proxy_page.h"
#include "ui/options/options_rules_page.h"
#include "ui/options/options_sending_page.h"

#include <QLayout>

namespace {

constexpr int kHelpTopic = 1015;

} // namespace

TfrmOptions::TfrmOptions(QWidget* parent, bool rulesPage)
    : QDialog(parent), Form(std::make_unique<Ui::TfrmOptions>()), Messages(new TfraOptionsMessages)
{
    Form->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // A dialog frame: the size the pages need, not resizable.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    auto* rules = new TfraOptionsRules;
    const std::pair<TOptionsPage*, const char*> pages[] = {
        {new TfraOptionsGeneral, "常规"},       {new TfraOptionsDisplay, "显示"},
        {new TfraOptionsChecking, "检查邮件"},  {new TfraOptionsSending, "发送邮件"},
        {rules, "邮件规则"},                    {Messages, "邮件"},
        {new TfraOptionsComplaints, "投诉"},    {new TfraOptionsConnection, "连接"},
        {new TfraOptionsProxy, "代理服务器"},   {new TfraOptionsMaintenance, "维护"},
        {new TfraOptionsLearnedFilter, "学习过滤"}, {new TfraOptionsAdvanced, "高级"},
    };
    // One settings object is read once and shared by the Load of every page.
    const TSettings settings;
    for (const auto& [page, title] : pages) {
        Form->pgctrOptions->addTab(page, QString::fromUtf8(title));
        page->Load(settings);
        // Pages keeps the tab order, which both the Validate loop and the Save loop follow.
        Pages.push_back(page);
    }
    Form->pgctrOptions->setCurrentWidget(rulesPage ? static_cast<QWidget*>(rules) : Pages.front());
    connect(Form->btnOK, &QPushButton::clicked, this, &TfrmOptions::OkClicked);
    connect(Form->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Form->btnHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(kHelpTopic); });
}

TfrmOptions::~TfrmOptions() = default;

bool TfrmOptions::InboxRecentChanged() const
{
    return Messages->InboxRecentChanged();
}

bool TfrmOptions::KilledRecentChanged() const
{
    return Messages->KilledRecentChanged();
}

void TfrmOptions::OkClicked()
{
    for (TOptionsPage* page : Pages)
        if (!page->Validate())
            return;
    TSettings settings;
    // The keyring choice is read before the pages save, so a change made on "高级" shows up after
    // the save loop.
    const bool keyring = settings.PasswordsInKeyring();
    for (TOptionsPage* page : Pages)
        page->Save(settings);
    if (settings.PasswordsInKeyring() != keyring) {
        // The new place is decided first, and the passwords move only when the choice changed.
        DecidePasswordPlace(settings.PasswordsInKeyring());
        MovePasswordsToTheirPlace();
    }
    // Only this path sets the flag, so closing any other way leaves Changed() false.
    IsChanged = true;
    accept();
}
