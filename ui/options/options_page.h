#pragma once
#include <QWidget>

#include <functional>
#include <vector>

class QAbstractButton;
class QSpinBox;
class TSettings;

// One page of the options dialog. A page shows its settings (Load) and writes them
// back (Save); the controls that stand for one key each are bound once, in page order,
// and a page adds what is more than one key to one control.
class TOptionsPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual void Load(const TSettings& settings);
    // Whether the page's input can be saved; otherwise it has shown why.
    virtual bool Validate() { return true; }
    virtual void Save(TSettings& settings);

protected:
    using TBoolGet = bool (TSettings::*)() const;
    using TBoolSet = void (TSettings::*)(const bool&);
    using TIntGet = int (TSettings::*)() const;
    using TIntSet = void (TSettings::*)(const int&);

    void Bind(QAbstractButton* box, TBoolGet get, TBoolSet set);
    void Bind(QSpinBox* spin, TIntGet get, TIntSet set);
    // Runs after the page's controls took their values and whenever a switch changes.
    virtual void UpdateEnabling() {}
    // Calls UpdateEnabling when the button is toggled.
    void Switches(std::initializer_list<QAbstractButton*> buttons);

private:
    struct TBinding {
        std::function<void(const TSettings&)> Load;
        std::function<void(TSettings&)> Save;
    };
    std::vector<TBinding> Bindings;
};
