#pragma once
#include <QDialog>

#include <memory>

class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class TImportAddresses;

// Imports friend addresses from an address book, a CSV, text or vCard file or the
// friends backup: a source page, then a page that says how many were added.
class TfrmImportFriendsWizard : public QDialog {
    Q_OBJECT
public:
    explicit TfrmImportFriendsWizard(QWidget* parent = nullptr);
    ~TfrmImportFriendsWizard() override;

    // The number of friends the last import added.
    int Added() const { return AddedCount; }

private:
    void Forward();
    void Back();
    void ShowPage(int page);

    QStackedWidget* Pages;
    QRadioButton* optOutlookExpress;
    QRadioButton* optWab;
    QRadioButton* optCsv;
    QRadioButton* optTxt;
    QRadioButton* optVcard;
    QRadioButton* optBackupFile;
    QLabel* lblResult;
    QPushButton* btnBack;
    QPushButton* btnNext;
    QPushButton* btnCancel;
    std::unique_ptr<TImportAddresses> Importer;
    int AddedCount = 0;
};
