#pragma once
#include "updates/check_for_updates.h"

class QWidget;

// Help's update commands: the program version and the rule updates. With results the
// check was already made (the automatic check at start) and only what is new is told;
// without, the check runs now and every outcome is told. A second call while one runs
// returns at once.
class TUpdateCommands {
public:
    explicit TUpdateCommands(QWidget& owner) : Owner(owner) {}

    void SoftwareUpdate(const TUpdateCheckResults* checked = nullptr);
    void FilterUpdate(const TUpdateCheckResults* checked = nullptr);
    bool Running() const { return InSoftware || InFilters; }

private:
    QWidget& Owner;
    bool InSoftware = false;
    bool InFilters = false;
};
