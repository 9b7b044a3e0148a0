/*
 * Makes the tray host: the factory a test has set when there is one, otherwise a wrapper that
 * passes each setter on to a QSystemTrayIcon and turns a left click into the host's Clicked
 * callback.
 */
#include "ui/main/tray_host.h"

#include <QSystemTrayIcon>

namespace {

class TSystemTrayHost : public TTrayHost {
public:
    TSystemTrayHost()
    {
        QObject::connect(&Icon, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
            // Only the Trigger activation, a plain click, calls back, and only when a callback is
            // set; double clicks and context requests do nothing here.
            if (reason == QSystemTrayIcon::Trigger && Clicked)
                Clicked();
        });
    }
    bool Available() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }
    void SetIcon(const QIcon& icon) override { Icon.setIcon(icon); }
    void SetHint(const QString& hint) override { Icon.setToolTip(hint); }
    void SetMenu(QMenu* menu) override { Icon.setContextMenu(menu); }
    void SetVisible(bool on) override { Icon.setVisible(on); }

private:
    QSystemTrayIcon Icon;
};

std::function<std::unique_ptr<TTrayHost>()>& Factory()
{
    // A function-local static, so the factory is built on first use whatever the order of static
    // initialisation.
    static std::function<std::unique_ptr<TTrayHost>()> factory;
    return factory;
}

} // namespace

std::unique_ptr<TTrayHost> MakeTrayHost()
{
    if (Factory())
        return Factory()();
    return std::make_unique<TSystemTrayHost>();
}

void SetTrayHostFactory(std::function<std::unique_ptr<TTrayHost>()> factory)
{
    Factory() = std::move(factory);
}
