#pragma once
#include <QDialog>

#include <memory>
#include <vector>

class TOptionsPage;
class TfraOptionsMessages;
namespace Ui {
class TfrmOptions;
}

// The program-wide settings on eleven pages. "确定" checks and saves every page;
// "取消" saves nothing, while what the template and apply buttons did stays done.
class TfrmOptions : public QDialog {
    Q_OBJECT
public:
    // rulesPage: open on the page "邮件规则" (from the filters manager).
    explicit TfrmOptions(QWidget* parent, bool rulesPage = false);
    ~TfrmOptions() override;

    // Read by the opener after the dialog closed.
    bool Changed() const { return IsChanged; }
    bool InboxRecentChanged() const;
    bool KilledRecentChanged() const;

private:
    void OkClicked();

    std::unique_ptr<Ui::TfrmOptions> Form;
    std::vector<TOptionsPage*> Pages;
    TfraOptionsMessages* Messages;
    bool IsChanged = false;
};
