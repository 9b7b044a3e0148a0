#pragma once
#include "updates/check_for_updates.h"

#include <functional>

class QWidget;

// Help's update commands: the program version and the rule updates. With results the
// check was already made (the automatic check at start) and only what is new is told;
// without, the check runs now and every outcome is told, and the connection of the
// default account properties is dialled first (and hung up after, when they say so).
// A second call while one runs returns at once.
class TUpdateCommands {
public:
    explicit TUpdateCommands(QWidget& owner) : Owner(owner) {}

    void SoftwareUpdate(const TUpdateCheckResults* checked = nullptr);
    // The update window replaces the rule module, so it opens only while mayUpdate()
    // still holds after the check (no mail check started meanwhile).
    void FilterUpdate(const TUpdateCheckResults* checked = nullptr,
                      const std::function<bool()>& mayUpdate = [] { return true; });
    bool Running() const { return InSoftware || InFilters; }

private:
    QWidget& Owner;
    bool InSoftware = false;
    bool InFilters = false;
};
