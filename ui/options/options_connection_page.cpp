/*
 * Embeds a TfraAccountConnectionInfo frame for the General part of the default account properties.
 * That part is read from and written to TDefaultAccountPropertiesFile rather than TSettings. The
 * button opens the dialog for the other default properties.
 */
#include "ui/options/options_connection_page.h"
#include "ui_options_connection_page.h"

#include "storage/default_account_properties_file.h"
#include "ui/accounts/account_connection_info_frame.h"
#include "ui/accounts/default_account_properties_dialog.h"

#include <QBoxLayout>

TfraOptionsConnection::TfraOptionsConnection(QWidget* parent)
    : TOptionsPage(parent), Form(std::make_unique<Ui::TfraOptionsConnection>()),
      Connection(new TfraAccountConnectionInfo)
{
    Form->setupUi(this);
    Connection->setObjectName(QStringLiteral("fraConnection"));
    // Under the section title "连接".
    static_cast<QBoxLayout*>(layout())->insertWidget(1, Connection);
    if (QLayout* frame = Connection->layout())
        frame->setContentsMargins(16, 0, 0, 0);
    connect(Form->btnDefaultAccountProperties, &QPushButton::clicked, this,
            [this] { TfrmDefaultAccountProperties(this).exec(); });
}

TfraOptionsConnection::~TfraOptionsConnection() = default;

void TfraOptionsConnection::Load(const TSettings& settings)
{
    TDefaultAccountPropertiesRecord defaults;
    TDefaultAccountPropertiesFile().ReadRecord(defaults);
    Connection->Load(defaults.General, true, true);
    TOptionsPage::Load(settings);
}

void TfraOptionsConnection::Save(TSettings& settings)
{
    // Read afresh: the other default properties may have changed meanwhile.
    TDefaultAccountPropertiesFile file;
    TDefaultAccountPropertiesRecord defaults;
    file.ReadRecord(defaults);
    // Only General is replaced, so the rest of the record is written back as it was just read.
    Connection->Save(defaults.General);
    file.WriteRecord(defaults);
    TOptionsPage::Save(settings);
}
