/*
 * Runs the friends window: one list of friend entries read from a filters file that the window
 * owns, with buttons and list actions to add, edit, delete, find, import and back up. The add and
 * edit dialogs write their change to the file themselves. The window then rereads the record at
 * the position the dialog reports, updates or inserts its row, and sets IsModified. The destructor
 * rewrites the file in order when anything changed, and done saves the window's size and state to
 * the settings.
 */
#include "ui/rules/friends_window.h"

#include "app/global_names.h"
#include "app/settings.h"
#include "filtering/filters_file.h"
#include "ui/common/busy_cursor.h"
#include "ui/common/help.h"
#include "ui/common/qt_text.h"
#include "ui/common/window_helpers.h"
#include "ui/import/import_friends_wizard.h"
#include "ui/rules/find_filter_dialog.h"
#include "ui/rules/friend_dialog.h"
#include "ui/rules/manager_placement.h"
#include "ui/rules/rule_list.h"
#include "ui_friends_window.h"

#include <QMessageBox>
#include <QVBoxLayout>

namespace {

// Settings getter and setter pairs for the window's width, height and state, read by
// RestorePlacement and written by SavePlacement.
const TPlacementKeys kPlacement = {&TSettings::FriendsFormWidth,       &TSettings::SetFriendsFormWidth,
                                   &TSettings::FriendsFormHeight,      &TSettings::SetFriendsFormHeight,
                                   &TSettings::FriendsFormWindowState, &TSettings::SetFriendsFormWindowState};

// Sort column and direction settings handed to the list, so its sort order is kept between
// sessions.
const TSortKeys kSortKeys = {&TSettings::FriendViewColToSort, &TSettings::SetFriendViewColToSort,
                             &TSettings::FriendViewColSortDirection, &TSettings::SetFriendViewColSortDirection};

} // namespace

TfrmFriends::TfrmFriends(QWidget* parent)
    : QDialog(parent), Form(std::make_unique<Ui::frmFriends>()), File(std::make_unique<TFiltersFile>())
{
    Form->setupUi(this);
    setWindowTitle(QStringLiteral("朋友"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setMinimumSize(598, 390);
    resize(620, 440);
    // Placement is restored after the default size is set, so stored values can override 620×440.
    RestorePlacement(this, kPlacement);

    lvwFriend = new TRuleList(Form->pnlList, kFriendAddress, {QStringLiteral("邮件地址")}, kSortKeys);
    lvwFriend->setObjectName("lvwFriend");
    lvwFriend->setAccessibleName(QStringLiteral("朋友"));
    auto* layout = new QVBoxLayout(Form->pnlList);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lvwFriend);

    auto* addAction = new QAction(QStringLiteral("添加(&A)..."), this);
    PropertiesAction = new QAction(QStringLiteral("属性(&P)..."), this);
    DeleteAction = new QAction(QStringLiteral("删除(&D)"), this);
    FindAction = new QAction(QStringLiteral("查找(&F)..."), this);
    auto* importAction = new QAction(QStringLiteral("导入(&I)..."), this);
    auto* backupAction = new QAction(QStringLiteral("备份(&B)"), this);
    auto* separator1 = new QAction(this);
    auto* separator2 = new QAction(this);
    separator1->setSeparator(true);
    separator2->setSeparator(true);
    // Those for properties, delete and find are kept as members, so UpdateEnabling can copy the
    // buttons' enabled state onto them.
    lvwFriend->addActions({addAction, PropertiesAction, DeleteAction, separator1, FindAction, separator2, importAction,
                           backupAction});
    connect(addAction, &QAction::triggered, this, &TfrmFriends::Add);
    connect(PropertiesAction, &QAction::triggered, this, &TfrmFriends::Properties);
    connect(DeleteAction, &QAction::triggered, this, &TfrmFriends::Delete);
    connect(FindAction, &QAction::triggered, this, &TfrmFriends::Find);
    connect(importAction, &QAction::triggered, this, &TfrmFriends::Import);
    connect(backupAction, &QAction::triggered, this, &TfrmFriends::Backup);
    connect(Form->btnAdd, &QPushButton::clicked, this, &TfrmFriends::Add);
    connect(Form->btnProperties, &QPushButton::clicked, this, &TfrmFriends::Properties);
    connect(Form->btnDelete, &QPushButton::clicked, this, &TfrmFriends::Delete);
    connect(Form->btnFind, &QPushButton::clicked, this, &TfrmFriends::Find);
    connect(Form->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(Form->btnHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(1012); });
    connect(Form->btnImport, &QPushButton::clicked, this, &TfrmFriends::Import);
    connect(Form->btnBackup, &QPushButton::clicked, this, &TfrmFriends::Backup);
    connect(lvwFriend, &QTreeWidget::itemSelectionChanged, this, &TfrmFriends::UpdateEnabling);
    connect(lvwFriend, &QTreeWidget::itemActivated, this, [this] {
        // Activating a row opens its properties only when the button allows it, so an entry marked
        // not editable is not opened this way.
        if (Form->btnProperties->isEnabled())
            Properties();
    });
    Refill();
}

TfrmFriends::~TfrmFriends()
{
    // The rewrite is skipped when nothing changed.
    if (IsModified) {
        TBusyCursor busy;
        File->OrderedRewrite(true);
    }
}

void TfrmFriends::Refill()
{
    TBusyCursor busy;
    lvwFriend->setUpdatesEnabled(false);
    lvwFriend->clear();
    // Iteration is narrowed to the friend kinds for the fill and set back to all kinds afterwards,
    // so the file object is not left narrowed.
    File->IterateByKinds(kFriendKinds, true, true);
    TFilterRecord& record = File->FilterRecord();
    for (File->First(); !File->AtEnd(); File->GoToNext()) {
        File->ReadNext(record);
        // A failed read ends the fill and keeps the rows read so far.
        if (!File->Stream.Good())
            break;
        lvwFriend->SetRow(record);
    }
    File->IterateByKinds(kAllKinds, true, true);
    lvwFriend->Resort();
    // After sorting, the first row is selected so the buttons have a target; an empty list leaves
    // nothing selected.
    if (lvwFriend->topLevelItemCount() > 0)
        lvwFriend->SelectRow(lvwFriend->topLevelItem(0));
    lvwFriend->setUpdatesEnabled(true);
    lvwFriend->setFocus();
    UpdateEnabling();
}

void TfrmFriends::UpdateEnabling()
{
    const std::int64_t position = lvwFriend->SelectedPosition();
    // Attributes are read only for a selected row; a negative position means no selection and
    // disables both buttons.
    const std::uint8_t attributes = position >= 0 ? File->ReadAttributesAt(position) : 0;
    Form->btnProperties->setEnabled(position >= 0 && !(attributes & kNoEditAttribute));
    Form->btnDelete->setEnabled(position >= 0 && !(attributes & kNoDeleteAttribute));
    // Find needs at least one row.
    Form->btnFind->setEnabled(lvwFriend->topLevelItemCount() > 0);
    PropertiesAction->setEnabled(Form->btnProperties->isEnabled());
    DeleteAction->setEnabled(Form->btnDelete->isEnabled());
    FindAction->setEnabled(Form->btnFind->isEnabled());
}

void TfrmFriends::Add()
{
    TfrmAddEditFriend dialog(this, -1);
    if (dialog.exec() != QDialog::Accepted)
        return;
    IsModified = true;
    TFilterRecord& record = File->FilterRecord();
    // The dialog reports where it wrote the record, and reading the record back gives the row its
    // stored form.
    File->ReadAt(record, dialog.Position());
    lvwFriend->SelectRow(lvwFriend->SetRow(record));
    lvwFriend->Resort();
    lvwFriend->setFocus();
    UpdateEnabling();
}

void TfrmFriends::Properties()
{
    const std::int64_t position = lvwFriend->SelectedPosition();
    // The button checks are repeated here so the slot refuses a missing or protected row however
    // it is reached.
    if (position < 0 || (File->ReadAttributesAt(position) & kNoEditAttribute))
        return;
    TfrmAddEditFriend dialog(this, position);
    if (dialog.exec() != QDialog::Accepted)
        return;
    IsModified = true;
    TFilterRecord& record = File->FilterRecord();
    File->ReadAt(record, dialog.Position());
    lvwFriend->SelectRow(lvwFriend->SetRow(record));
    lvwFriend->Resort();
    UpdateEnabling();
}

void TfrmFriends::Delete()
{
    const std::int64_t position = lvwFriend->SelectedPosition();
    if (position < 0 || (File->ReadAttributesAt(position) & kNoDeleteAttribute))
        return;
    if (!AskDeleteForGood(this, MessageText(1226)))
        return;
    // The record leaves the file before its row leaves the list, and only after the user confirms.
    File->DeleteAt(position);
    lvwFriend->RemoveSelectedRow();
    IsModified = true;
    UpdateEnabling();
}

void TfrmFriends::Find()
{
    if (!Form->btnFind->isEnabled())
        return;
    TfrmFindFilter find(this, *lvwFriend, *File);
    find.exec();
    UpdateEnabling();
}

void TfrmFriends::Backup()
{
    const std::string path = DataFilePath(kFriendsBackupFileName);
    {
        TBusyCursor busy;
        // Only the friend kinds are exported; the inner scope ends the busy cursor before the
        // message box appears.
        File->Export(path, kFriendKinds);
    }
    QMessageBox::information(this, AppTitle(), MessageText(1372, {PathToQString(path)}));
}

void TfrmFriends::Import()
{
    TfrmImportFriendsWizard wizard(this);
    wizard.exec();
    // The list is rebuilt only when the wizard added entries.
    if (wizard.Added() > 0) {
        Refill();
        IsModified = true;
    }
}

void TfrmFriends::done(int result)
{
    // Placement is saved on both accept and reject, since both go through done.
    SavePlacement(this, kPlacement);
    QDialog::done(result);
}
