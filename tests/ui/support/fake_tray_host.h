#pragma once
#include "ui/main/tray_host.h"

// A tray that only remembers what it was told, for tests that have no tray host.
class TFakeTrayHost : public TTrayHost {
public:
    explicit TFakeTrayHost(bool available = true) : Present(available) {}
    bool Available() const override { return Present; }
    void SetIcon(const QIcon&) override { ++IconChanges; }
    void SetHint(const QString& hint) override { Hint = hint; }
    void SetMenu(QMenu* menu) override { Menu = menu; }
    void SetVisible(bool on) override { Visible = on; }

    bool Present;
    int IconChanges = 0;
    QString Hint;
    QMenu* Menu = nullptr;
    bool Visible = false;
};

// Windows made while it lives get a fake tray, reachable through Host.
class TFakeTrayScope {
public:
    explicit TFakeTrayScope(bool available = true)
    {
        SetTrayHostFactory([this, available] {
            auto host = std::make_unique<TFakeTrayHost>(available);
            Host = host.get();
            return host;
        });
    }
    ~TFakeTrayScope() { SetTrayHostFactory(nullptr); }

    TFakeTrayHost* Host = nullptr;
};
