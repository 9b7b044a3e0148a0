#pragma once
#include "ui/options/options_page.h"

#include <array>
#include <memory>
#include <string>

class QComboBox;
namespace Ui {
class TfraOptionsComplaints;
}

// The page "投诉": the complaint and error-message templates, added, edited and
// deleted on disk at once, and the three used when a rule complains or sends an error
// message. Every entry carries its template's path; the description is shown.
class TfraOptionsComplaints : public TOptionsPage {
    Q_OBJECT
public:
    explicit TfraOptionsComplaints(QWidget* parent = nullptr);
    ~TfraOptionsComplaints() override;

    void Load(const TSettings& settings) override;
    void Save(TSettings& settings) override;

protected:
    void UpdateEnabling() override;

private:
    void AddTemplate();
    void EditTemplate();
    void DeleteTemplate();
    void Append(const std::string& path, const std::string& description);

    std::unique_ptr<Ui::TfraOptionsComplaints> Form;
    // Error message, complaint to the sender, complaint to the administrators.
    std::array<QComboBox*, 3> Choices{};
};
