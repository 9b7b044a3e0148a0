/*
 * Fills the general page from the settings and writes it back. Three check boxes go through the
 * base class bindings, while the start-with-system box and the start-up folder combo are handled
 * by hand in Load and Save. The combo lists the branch nodes in node order, so an item's index is
 * the stored node index.
 */
#include "ui/options/options_general_page.h"
#include "ui_options_general_page.h"

#include "app/settings.h"
#include "ui/main/node_kind.h"

TfraOptionsGeneral::TfraOptionsGeneral(QWidget* parent)
    : TOptionsPage(parent), Form(std::make_unique<Ui::TfraOptionsGeneral>())
{
    Form->setupUi(this);
    // The account tree's first branch, indented as there; the index is the node's.
    Form->cboShowFolderOnStartup->addItem(QStringLiteral("所有帐户"));
    // Starts at 1 because item 0 was added just above. Each later item is indented two spaces per
    // depth level, so depth 2 gives four spaces.
    for (int i = 1; i < kBranchNodeCount; ++i)
        Form->cboShowFolderOnStartup->addItem(QString(kBranchNodes[i].Depth * 2, QLatin1Char(' ')) +
                                              QString::fromUtf8(kBranchNodes[i].Caption));
    Bind(Form->chkMinimizeOnStartup, &TSettings::MinimizeOnStartup, &TSettings::SetMinimizeOnStartup);
    Bind(Form->chkEnableSounds, &TSettings::EnableSounds, &TSettings::SetEnableSounds);
    Bind(Form->chkAutoCheckForSoftUpdates, &TSettings::AutoCheckForSoftUpdates, &TSettings::SetAutoCheckForSoftUpdates);
}

TfraOptionsGeneral::~TfraOptionsGeneral() = default;

void TfraOptionsGeneral::Load(const TSettings& settings)
{
    Form->chkLaunchOnWindowsStartup->setChecked(settings.StartWithSystem());
    const int folder = settings.ShowFolderOnStartup();
    // An index outside the list, such as -1 or kBranchNodeCount, falls back to item 0, so the
    // combo always shows a choice.
    Form->cboShowFolderOnStartup->setCurrentIndex(folder >= 0 && folder < kBranchNodeCount ? folder : 0);
    // The base Load runs last, so the UpdateEnabling it calls sees every control already filled.
    TOptionsPage::Load(settings);
}

void TfraOptionsGeneral::Save(TSettings& settings)
{
    settings.SetStartWithSystem(Form->chkLaunchOnWindowsStartup->isChecked());
    TOptionsPage::Save(settings);
    settings.SetShowFolderOnStartup(Form->cboShowFolderOnStartup->currentIndex());
}
