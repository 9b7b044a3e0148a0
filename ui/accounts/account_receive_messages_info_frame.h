/*
 * Declares the frame for how much of a new message a check reads. Its owner calls Load, then
 * Validate before Save, and Summary for a summary page.
 */
#pragma once
#include <QStringList>
#include <QWidget>

#include <memory>

class TGeneralAccountProperties;
namespace Ui {
class TfraAccountReceiveMessagesInfo;
}

// How much of a new message a check reads.
class TfraAccountReceiveMessagesInfo : public QWidget {
    Q_OBJECT
public:
    explicit TfraAccountReceiveMessagesInfo(QWidget* parent = nullptr);
    ~TfraAccountReceiveMessagesInfo() override;

    void Load(const TGeneralAccountProperties& properties);
    bool Validate();
    void Save(TGeneralAccountProperties& properties) const;
    void Summary(QStringList& lines) const;

private:
    void UpdateEnabling();

    std::unique_ptr<Ui::TfraAccountReceiveMessagesInfo> Form;
};
