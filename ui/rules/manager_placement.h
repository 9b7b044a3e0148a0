#pragma once

class QWidget;
class TSettings;

// Where a manager window keeps its size and state in the settings.
struct TPlacementKeys {
    int (TSettings::*Width)() const;
    void (TSettings::*SetWidth)(const int&);
    int (TSettings::*Height)() const;
    void (TSettings::*SetHeight)(const int&);
    int (TSettings::*State)() const;
    void (TSettings::*SetState)(const int&);
};

// The stored size when both values are set and fit the work area, centred in the work
// area; maximised when the stored state is 2 (call before showing).
void RestorePlacement(QWidget* window, const TPlacementKeys& keys);
// State 2 when the window is maximised or larger than the work area, else its state;
// the size only for a normal window.
void SavePlacement(const QWidget* window, const TPlacementKeys& keys);
