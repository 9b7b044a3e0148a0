#pragma once
#include <QDialog>

#include <memory>
#include <string>

namespace Ui {
class frmOutgoingServerProperties;
}

// How the account logs in to its outgoing server: with the incoming server's user
// name and password, or with its own.
class TfrmOutgoingServerProperties : public QDialog {
    Q_OBJECT
public:
    TfrmOutgoingServerProperties(QWidget* parent, bool sameAsIncoming, const std::string& userName,
                                 const std::string& password);
    ~TfrmOutgoingServerProperties() override;

    // The choice after OK.
    bool SameAsIncoming() const;
    std::string UserName() const;
    std::string Password() const;

private:
    void UpdateEnabling();

    std::unique_ptr<Ui::frmOutgoingServerProperties> Form;
};
