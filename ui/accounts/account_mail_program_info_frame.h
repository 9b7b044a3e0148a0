/*
 * Declares the frame that lets the user pick, check and test the mail program path kept in
 * TGeneralAccountProperties.
 */
#pragma once
#include <QStringList>
#include <QWidget>

#include <memory>

class TGeneralAccountProperties;
namespace Ui {
class TfraAccountMailProgramInfo;
}

// The mail program a check may start for the account.
class TfraAccountMailProgramInfo : public QWidget {
    Q_OBJECT
public:
    explicit TfraAccountMailProgramInfo(QWidget* parent = nullptr);
    ~TfraAccountMailProgramInfo() override;

    void Load(const TGeneralAccountProperties& properties);
    bool Validate();
    void Save(TGeneralAccountProperties& properties) const;
    void Summary(QStringList& lines) const;
    // The combo's text trimmed; empty means no program.
    QString Target() const;

private:
    void btnMailProgramBrowseClick();
    void btnMailProgramTestClick();

    // Held by unique_ptr, so the forward declaration above is enough here.
    std::unique_ptr<Ui::TfraAccountMailProgramInfo> Form;
};
