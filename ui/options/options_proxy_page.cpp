/*
 * Edits the HTTP proxy and the mail SOCKS proxy. Three boxes use base class bindings. The server,
 * port, user and password texts and the mail proxy type are loaded and saved by hand, with ports
 * shown as decimal text and read back by ParseProxyPort. Enabling comes from ProxyEnabling, which
 * maps the use-proxy box, the mail type and the two authentication boxes to four groups of
 * controls. Validate checks only the HTTP port, and only while its box is enabled.
 */
#include "ui/options/options_proxy_page.h"
#include "ui_options_proxy_page.h"

#include "app/settings.h"
#include "ui/common/qt_text.h"
#include "ui/common/window_helpers.h"
#include "ui/options/options_enabling.h"

#include <QMessageBox>

TfraOptionsProxy::TfraOptionsProxy(QWidget* parent)
    : TOptionsPage(parent), Form(std::make_unique<Ui::TfraOptionsProxy>())
{
    Form->setupUi(this);
    // Items are added in the order of the stored type values, so the combo index is the type, from
    // 0 for none to 3 for Socks 5.
    for (const char* type : {"无", "Socks 4", "Socks 4A", "Socks 5"})
        Form->cboMailProxyType->addItem(QString::fromUtf8(type));
    Bind(Form->chkUseProxy, &TSettings::UseProxy, &TSettings::SetUseProxy);
    Bind(Form->chkProxyRequiresAuthentication, &TSettings::ProxyAuthentication, &TSettings::SetProxyAuthentication);
    Bind(Form->chkMailProxyRequiresAuthentication, &TSettings::MailProxyAuthentication,
         &TSettings::SetMailProxyAuthentication);
    Switches({Form->chkUseProxy, Form->chkProxyRequiresAuthentication, Form->chkMailProxyRequiresAuthentication});
    // The combo is not a button, so Switches cannot take it. Its index change reruns
    // UpdateEnabling directly.
    connect(Form->cboMailProxyType, &QComboBox::currentIndexChanged, this, [this] { UpdateEnabling(); });
}

TfraOptionsProxy::~TfraOptionsProxy() = default;

void TfraOptionsProxy::Load(const TSettings& settings)
{
    Form->edtProxyServer->setText(ToQString(settings.ProxyServer()));
    Form->edtProxyPort->setText(QString::number(settings.ProxyPort()));
    Form->edtProxyUsername->setText(ToQString(settings.ProxyUsername()));
    Form->edtProxyPassword->setText(ToQString(settings.ProxyPassword()));
    const int type = settings.MailProxyType();
    // A stored type outside 0..3 shows as none.
    Form->cboMailProxyType->setCurrentIndex(type >= 0 && type <= 3 ? type : 0);
    Form->edtMailProxyServer->setText(ToQString(settings.MailProxyServer()));
    Form->edtMailProxyPort->setText(QString::number(settings.MailProxyPort()));
    Form->edtMailProxyUsername->setText(ToQString(settings.MailProxyUsername()));
    Form->edtMailProxyPassword->setText(ToQString(settings.MailProxyPassword()));
    // Runs after the combo is set, so the UpdateEnabling call inside sees the loaded type.
    TOptionsPage::Load(settings);
}

bool TfraOptionsProxy::Validate()
{
    int port = 0;
    // A disabled port box is not checked. For example, with the proxy off, the text abc passes
    // here and Save then stores port 0.
    if (!Form->edtProxyPort->isEnabled() || ParseProxyPort(FromQString(Form->edtProxyPort->text()), port))
        return true;
    // Brings the port box's page to the front before focusing it, so the focus and the warning
    // land on a visible box.
    ShowPageOfControl(Form->edtProxyPort);
    Form->edtProxyPort->setFocus();
    QMessageBox::warning(this, AppTitle(), MessageText(1405));
    return false;
}

void TfraOptionsProxy::Save(TSettings& settings)
{
    TOptionsPage::Save(settings);
    int port = 0;
    settings.SetProxyServer(FromQString(Form->edtProxyServer->text()));
    // Text that does not parse is stored as 0 rather than stopping the save.
    settings.SetProxyPort(ParseProxyPort(FromQString(Form->edtProxyPort->text()), port) ? port : 0);
    settings.SetProxyUsername(FromQString(Form->edtProxyUsername->text()));
    settings.SetProxyPassword(FromQString(Form->edtProxyPassword->text()));
    // The combo index is saved as the type, which matches the item order set in the constructor.
    settings.SetMailProxyType(Form->cboMailProxyType->currentIndex());
    settings.SetMailProxyServer(FromQString(Form->edtMailProxyServer->text()));
    port = 0;
    settings.SetMailProxyPort(ParseProxyPort(FromQString(Form->edtMailProxyPort->text()), port) ? port : 0);
    settings.SetMailProxyUsername(FromQString(Form->edtMailProxyUsername->text()));
    settings.SetMailProxyPassword(FromQString(Form->edtMailProxyPassword->text()));
}

void TfraOptionsProxy::UpdateEnabling()
{
    const TProxyEnabling e =
        ProxyEnabling(Form->chkUseProxy->isChecked(), Form->chkProxyRequiresAuthentication->isChecked(),
                      Form->cboMailProxyType->currentIndex(), Form->chkMailProxyRequiresAuthentication->isChecked());
    // The casts give the braced list one element type, QWidget*, so the range-for can deduce it.
    for (QWidget* w : {static_cast<QWidget*>(Form->lblProxyServer), static_cast<QWidget*>(Form->edtProxyServer),
                       static_cast<QWidget*>(Form->lblProxyPort), static_cast<QWidget*>(Form->edtProxyPort),
                       static_cast<QWidget*>(Form->chkProxyRequiresAuthentication)})
        w->setEnabled(e.Http);
    for (QWidget* w : {static_cast<QWidget*>(Form->lblProxyUsername), static_cast<QWidget*>(Form->edtProxyUsername),
                       static_cast<QWidget*>(Form->lblProxyPassword), static_cast<QWidget*>(Form->edtProxyPassword)})
        w->setEnabled(e.HttpCredentials);
    for (QWidget* w :
         {static_cast<QWidget*>(Form->lblMailProxyServer), static_cast<QWidget*>(Form->edtMailProxyServer),
          static_cast<QWidget*>(Form->lblMailProxyPort), static_cast<QWidget*>(Form->edtMailProxyPort),
          static_cast<QWidget*>(Form->chkMailProxyRequiresAuthentication)})
        w->setEnabled(e.Mail);
    for (QWidget* w :
         {static_cast<QWidget*>(Form->lblMailProxyUsername), static_cast<QWidget*>(Form->edtMailProxyUsername),
          static_cast<QWidget*>(Form->lblMailProxyPassword), static_cast<QWidget*>(Form->edtMailProxyPassword)})
        w->setEnabled(e.MailCredentials);
}
