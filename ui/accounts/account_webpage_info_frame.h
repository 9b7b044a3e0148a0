/*
 * Declares the frame for the account's web page. Load and Save move it between the record and the
 * box, and Target gives the trimmed text.
 */
#pragma once
#include <QStringList>
#include <QWidget>

#include <memory>

class TAccountRecord;
namespace Ui {
class TfraAccountWebpageInfo;
}

// The web page a check may open for the account.
class TfraAccountWebpageInfo : public QWidget {
    Q_OBJECT
public:
    explicit TfraAccountWebpageInfo(QWidget* parent = nullptr);
    ~TfraAccountWebpageInfo() override;

    void Load(const TAccountRecord& record);
    void Save(TAccountRecord& record) const;
    void Summary(QStringList& lines) const;
    QString Target() const;

private:
    void btnWebpageTestClick();

    std::unique_ptr<Ui::TfraAccountWebpageInfo> Form;
};
