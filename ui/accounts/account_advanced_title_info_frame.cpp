/*
 * Builds the prompt widget from its generated form and owns that form until the widget is
 * destroyed.
 */
#include "ui/accounts/account_advanced_title_info_frame.h"

#include "ui_account_advanced_title_info_frame.h"

TfraAccountAdvancedTitleInfo::TfraAccountAdvancedTitleInfo(QWidget* parent)
    : QWidget(parent), Form(std::make_unique<Ui::TfraAccountAdvancedTitleInfo>())
{
    Form->setupUi(this);
}

TfraAccountAdvancedTitleInfo::~TfraAccountAdvancedTitleInfo() = default;
