#pragma once
#include <QDialog>

#include <memory>

class TFiltersFile;
class TRuleList;
namespace Ui {
class frmFindFilter;
}

// Finds the next row of a rule or friend list whose operand holds (or, exactly, is)
// the text; sender rules are searched in both operands.
class TfrmFindFilter : public QDialog {
    Q_OBJECT
public:
    TfrmFindFilter(QWidget* owner, TRuleList& list, TFiltersFile& file);
    ~TfrmFindFilter() override;

    void FindNext();

private:
    bool Matches(const std::string& operand, const QString& text) const;
    void PlaceBesideOwner();

    std::unique_ptr<Ui::frmFindFilter> Form;
    TRuleList& List;
    TFiltersFile& File;
};
