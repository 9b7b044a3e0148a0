#pragma once
#include <QWidget>

#include <memory>

class TGeneralAccountProperties;
namespace Ui {
class TfraAccountGeneralAdvancedInfo;
}

// The server timeout, 30 to 300 seconds in steps of 30.
class TfraAccountGeneralAdvancedInfo : public QWidget {
    Q_OBJECT
public:
    explicit TfraAccountGeneralAdvancedInfo(QWidget* parent = nullptr);
    ~TfraAccountGeneralAdvancedInfo() override;

    void Load(const TGeneralAccountProperties& properties);
    void Save(TGeneralAccountProperties& properties) const;

    // The label's text: minutes, seconds, or both.
    static QString TimeoutText(int seconds);

private:
    std::unique_ptr<Ui::TfraAccountGeneralAdvancedInfo> Form;
};
