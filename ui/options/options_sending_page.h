#pragma once
#include "ui/options/options_page.h"

#include <memory>

namespace Ui {
class TfraOptionsSending;
}

// The page "发送邮件": when mail goes out by direct delivery.
class TfraOptionsSending : public TOptionsPage {
    Q_OBJECT
public:
    explicit TfraOptionsSending(QWidget* parent = nullptr);
    ~TfraOptionsSending() override;

private:
    std::unique_ptr<Ui::TfraOptionsSending> Form;
};
