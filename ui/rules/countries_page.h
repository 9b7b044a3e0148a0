#pragma once
#include <QWidget>

class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;

// The page "国家" of the filters manager: the blocked countries and the action for mail
// from them, written to the countries file as soon as they change.
class TCountriesPage : public QWidget {
    Q_OBJECT
public:
    explicit TCountriesPage(QWidget* parent);

    // Fills the list from the countries file (once, when the page is first shown).
    void Load();
    bool Loaded() const { return IsLoaded; }
    QTreeWidget* List() const { return lvwCountry; }

private:
    void RowChanged(QTreeWidgetItem* row, int column);

    QTreeWidget* lvwCountry;
    QComboBox* cboCountryFilterActionType;
    bool IsLoaded = false;
};
