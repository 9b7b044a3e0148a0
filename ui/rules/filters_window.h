#pragma once
#include <QDialog>

#include <array>
#include <memory>

class QAction;
class TCountriesPage;
class TFiltersFile;
class TRuleList;
class TSuspiciousTestsPage;
namespace Ui {
class frmFilters;
}

// The filters manager: a list per rule kind, the blocked countries and the suspicious
// tests. Every change goes to the filters or countries file at once; when the window
// goes after a change, the filters file is rewritten in evaluation order (and
// Filters.usr with it).
class TfrmFilters : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFilters(QWidget* parent = nullptr);
    ~TfrmFilters() override;

    bool Modified() const { return IsModified; }
    // The options dialog, opened from here, saved the settings: the main window applies
    // them, with the recent views it reported (kept once set).
    bool SettingsChanged() const { return OptionsSaved; }
    bool InboxRecentChanged() const { return InboxRecent; }
    bool KilledRecentChanged() const { return KilledRecent; }
    // The list page of a kind (0–2, 4–8).
    TRuleList* ListOf(std::uint8_t kind) const;

    void done(int result) override;

private:
    void BuildPages();
    void Refill();
    void PageChanged();
    void UpdateEnabling();
    TRuleList* CurrentList() const;
    void ShowFiltersClicked();

    void Add();
    void Properties();
    void Delete();
    void Find();
    void Backup();
    void Import();
    void Options();

    std::unique_ptr<Ui::frmFilters> Form;
    std::unique_ptr<TFiltersFile> File;
    std::array<TRuleList*, 8> Lists{};
    TCountriesPage* Countries = nullptr;
    TSuspiciousTestsPage* Suspicious = nullptr;
    QAction* AddAction = nullptr;
    QAction* PropertiesAction = nullptr;
    QAction* DeleteAction = nullptr;
    QAction* FindAction = nullptr;
    bool IsModified = false;
    bool OptionsSaved = false;
    bool InboxRecent = false;
    bool KilledRecent = false;
    bool Initialising = true;
};
