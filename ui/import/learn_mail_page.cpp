/*
 * Offers the Thunderbird mail found on disk for learning and reports on the learning. Prepare
 * finds the folders, and Start hands them to the learn worker with progress and completion
 * callbacks. The completion callback sets Finished before emitting LearningDone, so Done() is
 * already true when the wizard reacts.
 */
#include "ui/import/learn_mail_page.h"
#include "ui_learn_mail_page.h"

#include "filtering/learned_filter.h"
#include "ui/common/learn_worker.h"

TfraLearnMailPage::TfraLearnMailPage(QWidget* parent) : QWidget(parent), Form(std::make_unique<Ui::TfraLearnMailPage>())
{
    Form->setupUi(this);
    setObjectName("tsLearn");
    Form->prgLearn->setAccessibleName(QString::fromUtf8("学习进度"));
}

TfraLearnMailPage::~TfraLearnMailPage() = default;

bool TfraLearnMailPage::Prepare()
{
    Found = FindThunderbirdMailFolders("");
    // No Junk folder and no other folder means nothing to offer, and the wizard skips the page.
    if (Found.Spam.empty() && Found.Good.empty())
        return false;
    Form->lblLearnFound->setText(QString::fromUtf8("垃圾邮件文件夹（Junk）%1 个，收件箱及其他邮件文件夹 %2 个。")
                                     .arg(Found.Spam.size())
                                     .arg(Found.Good.size()));
    return true;
}

bool TfraLearnMailPage::Start()
{
    if (!Form->chkLearnFromThunderbird->isChecked())
        return false;
    // Disabled so the choice cannot be changed while learning runs.
    Form->chkLearnFromThunderbird->setEnabled(false);
    Form->lblLearnProgress->setText(QString::fromUtf8("正在学习..."));
    // Junk folders are passed with true and the other folders with false.
    TLearnWorker::Instance().LearnSources(
        this, {{Found.Spam, true}, {Found.Good, false}},
        [this](int done, int total) {
            // At least 1, since a range of 0 to 0 turns a QProgressBar into a busy indicator.
            Form->prgLearn->setMaximum(std::max(total, 1));
            Form->prgLearn->setValue(done);
        },
        [this](const TLearnTally& tally, const std::vector<std::string>&) {
            const auto model = CurrentLearnedModel();
            Form->prgLearn->setValue(Form->prgLearn->maximum());
            Form->lblLearnProgress->setText(QString::fromUtf8("学习了 %1 封邮件：现在共有垃圾邮件 %2 封，正常邮件 %3 封。")
                                                .arg(tally.Learned + tally.Moved)
                                                .arg(model->SpamCount())
                                                .arg(model->HamCount()));
            Finished = true;
            Q_EMIT LearningDone();
        });
    return true;
}
