/*
 * A status-bar label that tells how many more spam and good marks the learned filter needs. It
 * refreshes after each learning job that TLearnWorker reports.
 */
#include "ui/main/learned_filter_panel.h"

#include "app/settings.h"
#include "filtering/learned_filter.h"
#include "ui/common/learn_worker.h"

TLearnedFilterPanel::TLearnedFilterPanel(QWidget* parent) : QLabel(parent)
{
    setObjectName("LearnedFilterPanel");
    // Its text must not set how narrow the window may be; the tool tip keeps it whole.
    setMinimumWidth(1);
    connect(&TLearnWorker::Instance(), &TLearnWorker::Learned, this, &TLearnedFilterPanel::Refresh);
    Refresh();
}

void TLearnedFilterPanel::Refresh()
{
    const auto model = CurrentLearnedModel();
    // Hidden, with empty text and tip, when the filter is off or the model already has enough of
    // both classes.
    if (!TSettings().LearnedFilterActive() || model->Ready()) {
        setVisible(false);
        setText(QString());
        setToolTip(QString());
        return;
    }
    // Gives the missing count, or zero once the minimum is met. Comparing first keeps the unsigned
    // subtraction from wrapping; for example, 4 marks against a minimum of 10 give 6.
    const auto need = [](std::uint32_t have) { return have >= kLearnedMinimum ? 0u : kLearnedMinimum - have; };
    setText(QString::fromUtf8("学习过滤还需要标记 %1 封垃圾邮件和 %2 封正常邮件")
                .arg(need(model->SpamCount()))
                .arg(need(model->HamCount())));
    setToolTip(text());
    setVisible(true);
}
