#pragma once
#include <QWidget>

#include <memory>

class TGeneralAccountProperties;
namespace Ui {
class TfraAccountConnectionInfo;
}

// How the account reaches the network: directly, or by dialling a phone-book entry.
// The options dialog shows it for the defaults, without "use the default settings".
class TfraAccountConnectionInfo : public QWidget {
    Q_OBJECT
public:
    explicit TfraAccountConnectionInfo(QWidget* parent = nullptr);
    ~TfraAccountConnectionInfo() override;

    void Load(TGeneralAccountProperties& properties, bool defaultsForm, bool owns);
    // The account's OwnConnectionSettings.
    bool Save(TGeneralAccountProperties& properties) const;
    // The default account properties' connection in place of the account's own.
    static void CopyDefaults(TGeneralAccountProperties& properties);

private:
    void UpdateEnabling();
    void EntryChosen();

    std::unique_ptr<Ui::TfraAccountConnectionInfo> Form;
    bool DefaultsForm = false;
};
