#pragma once
#include "ui/options/options_page.h"

#include <memory>

class TfraAccountConnectionInfo;
namespace Ui {
class TfraOptionsConnection;
}

// The page "连接": the default connection of the default account properties, and the
// way to the other default properties.
class TfraOptionsConnection : public TOptionsPage {
    Q_OBJECT
public:
    explicit TfraOptionsConnection(QWidget* parent = nullptr);
    ~TfraOptionsConnection() override;

    void Load(const TSettings& settings) override;
    // Writes the connection into the default properties file.
    void Save(TSettings& settings) override;

private:
    std::unique_ptr<Ui::TfraOptionsConnection> Form;
    TfraAccountConnectionInfo* Connection;
};
