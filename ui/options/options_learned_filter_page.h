#pragma once
#include "ui/options/options_page.h"

#include <memory>
#include <string>
#include <vector>

namespace Ui {
class TfraOptionsLearnedFilter;
}

// The page "学习过滤": the learned filter on or off, its three thresholds and whether it
// may kill, what it has learned, learning from a folder or file (at once, on the learn
// worker, with progress) and forgetting everything.
class TfraOptionsLearnedFilter : public TOptionsPage {
    Q_OBJECT
public:
    explicit TfraOptionsLearnedFilter(QWidget* parent = nullptr);
    ~TfraOptionsLearnedFilter() override;

    bool Validate() override;
    // Learns the paths as spam or good mail (what the two buttons do once a path is chosen).
    void LearnFrom(const std::vector<std::string>& paths, bool spam);

protected:
    void UpdateEnabling() override;

private:
    void ShowCounts();
    void ChooseAndLearn(bool folder);
    void ResetClicked();

    std::unique_ptr<Ui::TfraOptionsLearnedFilter> Form;
    bool Learning = false;
};
