/*
 * Edits the actions for each mail event on a working copy, Work, showing one event at a time as
 * chosen in the list. Load copies the events into Work and keeps each event's normalized sound
 * file in Loaded. ShowEvent fills the widgets from Work, and StoreEvent writes them back into the
 * slot named by Shown. Switching rows first validates and stores the shown event. Save and Summary
 * also store it before they read Work, so the visible edits always reach the result.
 */
#include "ui/accounts/account_events_info_frame.h"

#include "app/global_names.h"
#include "app/utilities.h"
#include "platform/sound_player.h"
#include "ui/accounts/input_error.h"
#include "ui/common/byte_limit_validator.h"
#include "ui/common/file_filters.h"
#include "ui/common/qt_text.h"
#include "ui_account_events_info_frame.h"

#include <QFileDialog>
#include <QSignalBlocker>

namespace {

// The summary's labels per event: whether a sound plays, and which.
constexpr int kSummaryLabels[kMailEventCount][2] = {{1019, 1020}, {1170, 1171}, {1172, 1173}, {1174, 1175}, {1176, 1177}};

} // namespace

TfraAccountEventsInfo::TfraAccountEventsInfo(QWidget* parent)
    : QWidget(parent), Form(std::make_unique<Ui::TfraAccountEventsInfo>())
{
    Form->setupUi(this);
    QFont bold = Form->lblActionsTitle->font();
    bold.setBold(true);
    Form->lblActionsTitle->setFont(bold);
    LimitBytes(Form->edtSoundFile, TGeneralAccountProperties::kSoundFileSize - 1);
    // EventSelected may refuse the change and put the old row back.
    connect(Form->lstEvents, &QListWidget::currentRowChanged, this, &TfraAccountEventsInfo::EventSelected);
    connect(Form->btnSoundFileBrowse, &QPushButton::clicked, this, &TfraAccountEventsInfo::btnSoundFileBrowseClick);
    connect(Form->btnSoundFileTest, &QPushButton::clicked, this, &TfraAccountEventsInfo::btnSoundFileTestClick);
}

TfraAccountEventsInfo::~TfraAccountEventsInfo() = default;

void TfraAccountEventsInfo::Load(const TGeneralAccountProperties& properties)
{
    // Loaded keeps each sound as the record named it, so Validate can pass a stored file that has
    // since gone missing.
    Work.CopyEventsFrom(properties);
    for (int event = 0; event < kMailEventCount; ++event)
        Loaded[event] = NormalizeFileName(Work.SoundFile(event));
    // Blocked so that setting row 0 does not run EventSelected. That call would validate and store
    // the widgets into the previous Shown slot before they are loaded.
    QSignalBlocker blocker(Form->lstEvents);
    Form->lstEvents->setCurrentRow(0);
    ShowEvent(0);
}

void TfraAccountEventsInfo::ShowEvent(int event)
{
    // StoreEvent writes to this slot, so it must run before Shown changes.
    Shown = event;
    const auto& block = Work.Events[event];
    // The title takes the list row's text, so the list rows must follow event index order.
    Form->lblActionsTitle->setText(MessageText(1178, {Form->lstEvents->item(event)->text()}));
    Form->chkPlaySound->setChecked(block.PlaySound);
    Form->edtSoundFile->setText(PathToQString(Work.SoundFile(event)));
    Form->chkRunMailProgram->setChecked(block.RunMailProgram);
    Form->chkBrowseWebpage->setChecked(block.BrowseWebpage);
}

bool TfraAccountEventsInfo::Validate()
{
    // The field gets the trimmed, normalized name back, so it shows what StoreEvent will keep. An
    // empty name passes and means no sound.
    const std::string sound = NormalizeFileName(PathFromQString(Form->edtSoundFile->text().trimmed()));
    Form->edtSoundFile->setText(PathToQString(sound));
    if (!sound.empty() && !FileExists(sound) && sound != Loaded[Shown]) {
        ShowInputError(Form->edtSoundFile, MessageText(1012, {PathToQString(sound)}));
        return false;
    }
    return true;
}

void TfraAccountEventsInfo::StoreEvent()
{
    auto& block = Work.Events[Shown];
    Work.SetSoundFile(Shown, NormalizeFileName(PathFromQString(Form->edtSoundFile->text().trimmed())));
    block.PlaySound = Form->chkPlaySound->isChecked();
    block.RunMailProgram = Form->chkRunMailProgram->isChecked();
    block.BrowseWebpage = Form->chkBrowseWebpage->isChecked();
}

void TfraAccountEventsInfo::EventSelected(int row)
{
    if (row < 0 || row == Shown)
        return;
    // On a bad file the old row is restored with signals blocked, so this method does not run
    // again, and focus goes back to the file field.
    if (!Validate()) {
        QSignalBlocker blocker(Form->lstEvents);
        Form->lstEvents->setCurrentRow(Shown);
        Form->edtSoundFile->setFocus();
        return;
    }
    StoreEvent();
    ShowEvent(row);
}

void TfraAccountEventsInfo::Save(TGeneralAccountProperties& properties)
{
    // Save does not call Validate itself.
    StoreEvent();
    properties.CopyEventsFrom(Work);
}

void TfraAccountEventsInfo::Summary(QStringList& lines)
{
    // Summary changes Work through StoreEvent, which is why it is not const.
    StoreEvent();
    for (int event = 0; event < kMailEventCount; ++event) {
        const bool play = Work.Events[event].PlaySound;
        // The path line follows only for events that play a sound.
        lines << MessageText(kSummaryLabels[event][0]) + MessageText(play ? 1023 : 1024);
        if (play)
            lines << MessageText(kSummaryLabels[event][1]) + PathToQString(Work.SoundFile(event));
    }
}

void TfraAccountEventsInfo::btnSoundFileBrowseClick()
{
    const QString filter = FileFilters({{MessageText(1025), QStringLiteral("*.wav *.WAV")}});
    QString start = Form->edtSoundFile->text();
    // An empty field starts the dialog in the sounds folder under the home path.
    if (start.isEmpty())
        start = PathToQString(HomePath(kSoundsFolder));
    const QString path = QFileDialog::getOpenFileName(this, QString(), start, filter, nullptr, QFileDialog::ReadOnly);
    // A cancelled dialog returns an empty path and leaves the field unchanged.
    if (!path.isEmpty())
        Form->edtSoundFile->setText(path);
}

void TfraAccountEventsInfo::btnSoundFileTestClick()
{
    if (!Validate())
        return;
    if (Form->edtSoundFile->text().isEmpty()) {
        ShowInputHint(Form->edtSoundFile, MessageText(1027));
        return;
    }
    // The stored sound passes the check unchanged even when it is gone; playing it would
    // say nothing.
    const std::string sound = PathFromQString(Form->edtSoundFile->text());
    if (!FileExists(sound)) {
        ShowInputError(Form->edtSoundFile, MessageText(1012, {Form->edtSoundFile->text()}));
        return;
    }
    PlaySoundsInOrder({sound});
}
