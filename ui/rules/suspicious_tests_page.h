#pragma once
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

class QComboBox;
class QPushButton;
class TFilterRecord;
class TFiltersFile;
class TRecipientsMenu;
namespace Ui {
class frmSuspiciousTests;
}

// The page "其他" of the filters manager: the action of each of the six suspicious
// tests and the recipients of its complaint or error message, written to the filters
// file as soon as they are chosen.
class TSuspiciousTestsPage : public QWidget {
    Q_OBJECT
public:
    TSuspiciousTestsPage(QWidget* parent, TFiltersFile& file);
    ~TSuspiciousTestsPage() override;

    // Every box back to "忽略" without a record.
    void Reset();
    // The box of the record's kind shows its action (a later record of a kind wins).
    void SetRecord(const TFilterRecord& record);

Q_SIGNALS:
    void Modified();

private:
    struct TTest {
        std::uint8_t Kind;
        QComboBox* Box;
        QPushButton* Button;
        std::int64_t Position = -1;
    };

    void ActionChosen(TTest& test);
    void EditRecipients(TTest& test);
    static void UpdateButton(const TTest& test);

    std::unique_ptr<Ui::frmSuspiciousTests> Form;
    TFiltersFile& File;
    std::array<TTest, 6> Tests;
    TRecipientsMenu* Menu;
    bool Filling = false;
};
