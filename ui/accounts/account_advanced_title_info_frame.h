/*
 * Declares the prompt widget; its form type is only forward-declared, so the destructor is defined
 * out of line.
 */
#pragma once
#include <QWidget>

#include <memory>

namespace Ui {
class TfraAccountAdvancedTitleInfo;
}

// The prompt above the advanced settings.
class TfraAccountAdvancedTitleInfo : public QWidget {
    Q_OBJECT
public:
    explicit TfraAccountAdvancedTitleInfo(QWidget* parent = nullptr);
    ~TfraAccountAdvancedTitleInfo() override;

private:
    std::unique_ptr<Ui::TfraAccountAdvancedTitleInfo> Form;
};
