#pragma once
#include <QIcon>
#include <QString>

#include <functional>
#include <memory>

class QMenu;

// What the program needs of a notification-area icon: the desktop's, or a stand-in
// where no tray host runs (tests).
class TTrayHost {
public:
    virtual ~TTrayHost() = default;
    // A tray exists on this desktop.
    virtual bool Available() const = 0;
    virtual void SetIcon(const QIcon& icon) = 0;
    virtual void SetHint(const QString& hint) = 0;
    virtual void SetMenu(QMenu* menu) = 0;
    virtual void SetVisible(bool on) = 0;

    // Called on a left click.
    std::function<void()> Clicked;
};

// The desktop's tray icon, or what the factory set by a test makes.
std::unique_ptr<TTrayHost> MakeTrayHost();
void SetTrayHostFactory(std::function<std::unique_ptr<TTrayHost>()> factory);
