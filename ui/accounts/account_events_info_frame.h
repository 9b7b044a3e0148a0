#pragma once
#include "storage/general_account_properties.h"

#include <QStringList>
#include <QWidget>

#include <memory>

namespace Ui {
class TfraAccountEventsInfo;
}

// What happens on each of the five mail events: a sound, the mail program, the web
// page. The frame edits a working copy and shows one event at a time.
class TfraAccountEventsInfo : public QWidget {
    Q_OBJECT
public:
    explicit TfraAccountEventsInfo(QWidget* parent = nullptr);
    ~TfraAccountEventsInfo() override;

    void Load(const TGeneralAccountProperties& properties);
    // Checks the shown event's sound file. A sound the record already named passes even
    // when missing: the home ships no sound files, and a missing one just stays silent.
    bool Validate();
    void Save(TGeneralAccountProperties& properties);
    void Summary(QStringList& lines);

private:
    void ShowEvent(int event);
    void StoreEvent();
    void EventSelected(int row);
    void btnSoundFileBrowseClick();
    void btnSoundFileTestClick();

    std::unique_ptr<Ui::TfraAccountEventsInfo> Form;
    TGeneralAccountProperties Work;
    int Shown = 0;
    std::array<std::string, kMailEventCount> Loaded;
};
