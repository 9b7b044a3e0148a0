/*
 * Binds most display controls to TSettings through Bind. The font-size combo and the tray report
 * radio buttons are handled by hand, since their settings are plain indexes. Save also passes the
 * hint choice to the running application. UpdateEnabling takes its rules from DisplayEnabling, fed
 * with the three switches.
 */
#include "ui/options/options_display_page.h"
#include "ui_options_display_page.h"

#include "app/settings.h"
#include "ui/main/quorvix_application.h"
#include "ui/options/options_enabling.h"

TfraOptionsDisplay::TfraOptionsDisplay(QWidget* parent)
    : TOptionsPage(parent), Form(std::make_unique<Ui::TfraOptionsDisplay>())
{
    Form->setupUi(this);
    // The combo index is the stored FontSize, from 0 for "普通" to 3 for "非常大".
    for (const char* size : {"普通", "大", "很大", "非常大"})
        Form->cboFontSize->addItem(QString::fromUtf8(size));
    Bind(Form->chkShowHints, &TSettings::ShowHints, &TSettings::SetShowHints);
    Bind(Form->chkShowToolbar, &TSettings::ShowToolbar, &TSettings::SetShowToolbar);
    Bind(Form->chkShowToolbarCaptions, &TSettings::ShowToolbarCaptions, &TSettings::SetShowToolbarCaptions);
    Bind(Form->chkShowStatusBar, &TSettings::ShowStatusBar, &TSettings::SetShowStatusBar);
    Bind(Form->chkPopupMessageBoxWhenNewMailComes, &TSettings::PopupMessageBoxWhenNewMailComes,
         &TSettings::SetPopupMessageBoxWhenNewMailComes);
    Bind(Form->chkNewMailPromptWindowAutoClose, &TSettings::NewMailPromptWindowAutoClose,
         &TSettings::SetNewMailPromptWindowAutoClose);
    Bind(Form->spnedtNewMailPromptWindowAutoCloseSeconds, &TSettings::NewMailPromptWindowAutoCloseSeconds,
         &TSettings::SetNewMailPromptWindowAutoCloseSeconds);
    Switches({Form->chkShowToolbar, Form->chkPopupMessageBoxWhenNewMailComes, Form->chkNewMailPromptWindowAutoClose});
}

TfraOptionsDisplay::~TfraOptionsDisplay() = default;

void TfraOptionsDisplay::Load(const TSettings& settings)
{
    const int size = settings.FontSize();
    // A stored size outside 0..3 shows as "普通"; for example, 7 gives index 0.
    Form->cboFontSize->setCurrentIndex(size >= 0 && size <= 3 ? size : 0);
    TOptionsPage::Load(settings);
    QRadioButton* const report[] = {Form->optReportAllTypeNewMail, Form->optReportNewMail, Form->optDonotReportNewMail};
    const int type = settings.TrayIconReportNewMailType();
    // The radio order matches the stored type: 0 reports all new mail, 1 new mail, and 2 none. A
    // value out of range checks the first button.
    report[type >= 0 && type <= 2 ? type : 0]->setChecked(true);
}

void TfraOptionsDisplay::Save(TSettings& settings)
{
    // Load always sets an index from 0 to 3, so the saved size stays in that range.
    settings.SetFontSize(Form->cboFontSize->currentIndex());
    TOptionsPage::Save(settings);
    // Hints follow at once, in every window.
    if (auto* app = qobject_cast<TQuorvixApplication*>(QCoreApplication::instance()))
        app->ShowHints(Form->chkShowHints->isChecked());
    // Maps the buttons back to the numbers Load reads: 1, 2, or 0 for the first button.
    settings.SetTrayIconReportNewMailType(Form->optReportNewMail->isChecked()       ? 1
                                          : Form->optDonotReportNewMail->isChecked() ? 2
                                                                                    : 0);
}

void TfraOptionsDisplay::UpdateEnabling()
{
    const TDisplayEnabling e = DisplayEnabling(Form->chkShowToolbar->isChecked(),
                                               Form->chkPopupMessageBoxWhenNewMailComes->isChecked(),
                                               Form->chkNewMailPromptWindowAutoClose->isChecked());
    Form->chkShowToolbarCaptions->setEnabled(e.ToolbarCaptions);
    Form->chkNewMailPromptWindowAutoClose->setEnabled(e.AutoClose);
    Form->spnedtNewMailPromptWindowAutoCloseSeconds->setEnabled(e.AutoCloseSeconds);
    Form->lblNewMailPromptWindowAutoCloseSeconds->setEnabled(e.AutoCloseSeconds);
}
