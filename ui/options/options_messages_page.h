#pragma once
#include "ui/options/options_page.h"

#include <memory>

class QRadioButton;
class QSpinBox;
namespace Ui {
class TfraOptionsMessages;
}

// The page "邮件": marking as read, the copies of killed mail, the spam report warning
// and what the two recent views show.
class TfraOptionsMessages : public TOptionsPage {
    Q_OBJECT
public:
    explicit TfraOptionsMessages(QWidget* parent = nullptr);
    ~TfraOptionsMessages() override;

    void Load(const TSettings& settings) override;
    void Save(TSettings& settings) override;

    // After Save: whether the inbox's (killed folder's) recent view lists other mail now.
    bool InboxRecentChanged() const { return InboxChanged; }
    bool KilledRecentChanged() const { return KilledChanged; }

protected:
    void UpdateEnabling() override;

private:
    struct TRecentView {
        QRadioButton* Types[3];
        QSpinBox* Days;
    };
    static void LoadRecent(const TRecentView& view, int type, int days);
    static int TypeOf(const TRecentView& view);

    std::unique_ptr<Ui::TfraOptionsMessages> Form;
    TRecentView Inbox;
    TRecentView Killed;
    bool InboxChanged = false;
    bool KilledChanged = false;
};
