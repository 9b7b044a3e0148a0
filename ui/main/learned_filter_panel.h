#pragma once
#include <QLabel>

// The status bar's word on the learned filter: until it has learned the minimum of both
// classes, how many more spam and good marks it needs; hidden once it has them, or while
// it is switched off. Follows every learning job.
class TLearnedFilterPanel : public QLabel {
    Q_OBJECT
public:
    explicit TLearnedFilterPanel(QWidget* parent = nullptr);

    // Reads the counts and the switch again.
    void Refresh();
};
