#pragma once
#include "import/thunderbird_mail_folders.h"

#include <QWidget>

#include <memory>

namespace Ui {
class TfraLearnMailPage;
}

// The first-use wizard's page that offers to teach the learned filter from the mail of
// Thunderbird's profiles: Junk as spam, the inbox and other folders as good mail. The
// learning runs on the learn worker; the page shows its progress and what was learned,
// and the work goes on when the wizard closes first.
class TfraLearnMailPage : public QWidget {
    Q_OBJECT
public:
    explicit TfraLearnMailPage(QWidget* parent = nullptr);
    ~TfraLearnMailPage() override;

    // Looks for the mail; false when there is nothing to offer.
    bool Prepare();
    // Starts learning when the user agreed; false when there is nothing to wait for.
    bool Start();
    // Learning ran to its end.
    bool Done() const { return Finished; }

Q_SIGNALS:
    void LearningDone();

private:
    std::unique_ptr<Ui::TfraLearnMailPage> Form;
    TThunderbirdMailFolders Found;
    bool Finished = false;
};
