#pragma once
#include "app/date_time.h"

#include <QDialog>

#include <memory>

namespace Ui {
class frmAbout;
}

// The newer of the rule set's date and the rule module's; the empty date when both are.
TDateTime LatestFiltersDate(TDateTime filtersDate, TDateTime moduleDate);

// The program's name, version and release date, the maker's addresses from the
// Service settings and the date of the newest rules.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);
    ~TfrmAbout() override;

private:
    std::unique_ptr<Ui::frmAbout> Form;
};
