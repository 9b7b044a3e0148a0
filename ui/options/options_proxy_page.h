#pragma once
#include "ui/options/options_page.h"

#include <memory>

namespace Ui {
class TfraOptionsProxy;
}

// The page "代理服务器": the HTTP proxy to the update server and the SOCKS proxy of the
// mail connections. Passwords are shown masked and stored scrambled.
class TfraOptionsProxy : public TOptionsPage {
    Q_OBJECT
public:
    explicit TfraOptionsProxy(QWidget* parent = nullptr);
    ~TfraOptionsProxy() override;

    void Load(const TSettings& settings) override;
    // The HTTP proxy port must be a number while the proxy is on (string 1405).
    bool Validate() override;
    void Save(TSettings& settings) override;

protected:
    void UpdateEnabling() override;

private:
    std::unique_ptr<Ui::TfraOptionsProxy> Form;
};
