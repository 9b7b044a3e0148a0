/*
 * Shows and edits the learned filter's on switch, its three percentage thresholds and its kill
 * switch through base class bindings. It also drives learning and forgetting on the shared
 * TLearnWorker. LearnFrom sets Learning, which UpdateEnabling reads to turn the learn buttons off
 * until the worker's finished callback clears it again. The worker's Learned signal refreshes the
 * counts label. Validate rejects thresholds that are not in rising order before anything is saved.
 */
#include "ui/options/options_learned_filter_page.h"
#include "ui_options_learned_filter_page.h"

#include "app/settings.h"
#include "filtering/learned_filter.h"
#include "ui/common/learn_worker.h"

#include <QFileDialog>
#include <QMessageBox>

TfraOptionsLearnedFilter::TfraOptionsLearnedFilter(QWidget* parent)
    : TOptionsPage(parent), Form(std::make_unique<Ui::TfraOptionsLearnedFilter>())
{
    Form->setupUi(this);
    Bind(Form->chkLearnedFilterActive, &TSettings::LearnedFilterActive, &TSettings::SetLearnedFilterActive);
    Bind(Form->spnedtLearnedSuspiciousPercent, &TSettings::LearnedSuspiciousPercent,
         &TSettings::SetLearnedSuspiciousPercent);
    Bind(Form->spnedtLearnedSpamPercent, &TSettings::LearnedSpamPercent, &TSettings::SetLearnedSpamPercent);
    Bind(Form->spnedtLearnedKillPercent, &TSettings::LearnedKillPercent, &TSettings::SetLearnedKillPercent);
    Bind(Form->chkLearnedFilterKill, &TSettings::LearnedFilterKill, &TSettings::SetLearnedFilterKill);
    // Toggling either box reruns UpdateEnabling. The threshold boxes follow the active box, and
    // the kill percent follows both boxes.
    Switches({Form->chkLearnedFilterActive, Form->chkLearnedFilterKill});
    connect(Form->btnLearnFromFolder, &QPushButton::clicked, this, [this] { ChooseAndLearn(true); });
    connect(Form->btnLearnFromFile, &QPushButton::clicked, this, [this] { ChooseAndLearn(false); });
    connect(Form->btnLearnedReset, &QPushButton::clicked, this, &TfraOptionsLearnedFilter::ResetClicked);
    // Connected to the singleton, so the counts refresh whenever the worker emits Learned.
    connect(&TLearnWorker::Instance(), &TLearnWorker::Learned, this, &TfraOptionsLearnedFilter::ShowCounts);
    Form->prgLearn->setAccessibleName(QString::fromUtf8("学习进度"));
    // Fills the counts once at construction, before any Learned signal has arrived.
    ShowCounts();
}

TfraOptionsLearnedFilter::~TfraOptionsLearnedFilter() = default;

void TfraOptionsLearnedFilter::UpdateEnabling()
{
    const bool active = Form->chkLearnedFilterActive->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{Form->spnedtLearnedSuspiciousPercent, Form->spnedtLearnedSpamPercent,
                                                      Form->chkLearnedFilterKill, Form->lblLearnedSuspiciousPercent,
                                                      Form->lblLearnedSpamPercent})
        w->setEnabled(active);
    // The kill percent is on only when both boxes are checked, so turning the filter off also
    // disables it while the kill box stays checked.
    const bool kill = active && Form->chkLearnedFilterKill->isChecked();
    Form->spnedtLearnedKillPercent->setEnabled(kill);
    Form->lblLearnedKillPercent->setEnabled(kill);
    // The learn and reset buttons and the spam/ham choice stay off while a run is in progress, so
    // this page cannot start a second run.
    for (QWidget* w : std::initializer_list<QWidget*>{Form->btnLearnFromFolder, Form->btnLearnFromFile,
                                                      Form->btnLearnedReset, Form->rbLearnAsSpam, Form->rbLearnAsHam})
        w->setEnabled(!Learning);
}

bool TfraOptionsLearnedFilter::Validate()
{
    const int suspicious = Form->spnedtLearnedSuspiciousPercent->value();
    const int spam = Form->spnedtLearnedSpamPercent->value();
    const int kill = Form->spnedtLearnedKillPercent->value();
    // Equal values pass, so 50, 50, 50 is accepted. By contrast 60, 50, 90 fails, because
    // suspicious exceeds spam.
    if (suspicious <= spam && spam <= kill)
        return true;
    QMessageBox::warning(this, QString::fromUtf8("学习过滤"),
                         QString::fromUtf8("可疑邮件的可能性不能高于垃圾邮件的，垃圾邮件的不能高于杀除的。"));
    // Focus goes to the suspicious box whichever pair failed.
    Form->spnedtLearnedSuspiciousPercent->setFocus();
    return false;
}

void TfraOptionsLearnedFilter::ShowCounts()
{
    const auto model = CurrentLearnedModel();
    QString text = QString::fromUtf8("已学习：垃圾邮件 %1 封，正常邮件 %2 封。").arg(model->SpamCount()).arg(model->HamCount());
    // The hint about the minimum count is added only while the model is not ready.
    if (!model->Ready())
        text += QString::fromUtf8("各学满 %1 封后开始标记邮件。").arg(kLearnedMinimum);
    Form->lblLearnedCounts->setText(text);
}

void TfraOptionsLearnedFilter::ChooseAndLearn(bool folder)
{
    const QString path = folder ? QFileDialog::getExistingDirectory(this, QString::fromUtf8("选择邮件文件夹"))
                                : QFileDialog::getOpenFileName(this, QString::fromUtf8("选择邮件文件或 mbox 文件"));
    // A cancelled dialog returns an empty path, and then nothing is learned. The spam radio button
    // decides which class the mail is learned as.
    if (!path.isEmpty())
        LearnFrom({path.toStdString()}, Form->rbLearnAsSpam->isChecked());
}

void TfraOptionsLearnedFilter::LearnFrom(const std::vector<std::string>& paths, bool spam)
{
    Learning = true;
    UpdateEnabling();
    // The bar restarts at 0. Its maximum is set by the first progress callback.
    Form->prgLearn->setValue(0);
    Form->lblLearnProgress->setText(QString::fromUtf8("正在学习..."));
    TLearnWorker::Instance().LearnSources(
        this, {{paths, spam}},
        [this](int done, int total) {
            // Taking the max with 1 keeps the maximum positive when total is 0, so the bar never
            // has both bounds at 0, which Qt shows as a busy indicator.
            Form->prgLearn->setMaximum(std::max(total, 1));
            Form->prgLearn->setValue(done);
        },
        [this](const TLearnTally& tally, const std::vector<std::string>& unreadable) {
            Learning = false;
            UpdateEnabling();
            // Fills the bar at the end, whatever the last progress report was.
            Form->prgLearn->setValue(Form->prgLearn->maximum());
            QString text = QString::fromUtf8("学习了 %1 封邮件，改为另一类 %2 封，已学过 %3 封。")
                               .arg(tally.Learned)
                               .arg(tally.Moved)
                               .arg(tally.Known);
            // Only the number of unreadable files is shown, not their names.
            if (!unreadable.empty())
                text += QString::fromUtf8("无法读取 %1 个文件。").arg(unreadable.size());
            Form->lblLearnProgress->setText(text);
        });
}

void TfraOptionsLearnedFilter::ResetClicked()
{
    if (QMessageBox::question(this, QString::fromUtf8("学习过滤"),
                              QString::fromUtf8("确实要忘记学习过滤学到的全部内容吗？"))
        != QMessageBox::Yes)
        return;
    // The reset runs as a job on the learn worker rather than on this thread.
    TLearnWorker::Instance().Run([] {
        TLearnSession session;
        session.Reset();
        std::string error;
        session.Commit(error);
    });
}
