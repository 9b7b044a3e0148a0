#pragma once
#include "ui/options/options_page.h"
#include "ui/options/check_time_list.h"

#include <memory>

namespace Ui {
class TfraOptionsChecking;
}

// The page "检查邮件": checking at start-up, every few minutes and at times of day.
class TfraOptionsChecking : public TOptionsPage {
    Q_OBJECT
public:
    explicit TfraOptionsChecking(QWidget* parent = nullptr);
    ~TfraOptionsChecking() override;

    void Load(const TSettings& settings) override;
    void Save(TSettings& settings) override;

protected:
    void UpdateEnabling() override;

private:
    void AddTime();
    void UpdateTime();
    void DeleteTime();
    // The picker's time cut to whole minutes, written back to the picker.
    int PickedMinutes();
    // Shows that the time is listed already (string 1031).
    void ShowDuplicate(int minutes);
    void FillList(int selected);
    int SelectedIndex() const;

    std::unique_ptr<Ui::TfraOptionsChecking> Form;
    TCheckTimeList Times;
};
