/*
 * The filters manager. It has one TRuleList tab per rule kind in the Pages table, followed by a
 * countries tab and a suspicious-tests tab, and all of them share one TFiltersFile. Refill reads
 * the file in a single pass and routes each record to the tests page or to the list of its kind.
 * Add, Properties and Delete work through the rule dialogs or the file and then update only the
 * affected row. Any change sets IsModified, and the destructor then rewrites the file in order.
 */
#include "ui/rules/filters_window.h"

#include "app/global_names.h"
#include "app/settings.h"
#include "filtering/filters_file.h"
#include "ui/common/busy_cursor.h"
#include "ui/common/help.h"
#include "ui/common/qt_text.h"
#include "ui/common/window_helpers.h"
#include "ui/options/options_dialog.h"
#include "ui/rules/countries_page.h"
#include "ui/rules/find_filter_dialog.h"
#include "ui/rules/manager_placement.h"
#include "ui/rules/rule_dialogs.h"
#include "ui/rules/rule_list.h"
#include "ui/rules/suspicious_tests_page.h"
#include "ui_filters_window.h"

#include <QMessageBox>

namespace {

// Describes one rule tab: the rule kind it lists, the UTF-8 tab title, the list's object name, the
// column headers and the settings accessors for its sort column and direction.
struct TPage {
    std::uint8_t Kind;
    const char* Title;
    const char* List;
    QStringList Columns;
    TSortKeys Keys;
};

const QString kRule = QStringLiteral("规则");
const QString kCase = QStringLiteral("大小写");
const QString kAction = QStringLiteral("动作");
const QString kHits = QStringLiteral("应用次数");

// Pastes the prefix into four TSettings member names. For example, QX_SORT_KEYS(Date) yields
// DateFilterViewColToSort, SetDateFilterViewColToSort, DateFilterViewColSortDirection and
// SetDateFilterViewColSortDirection.
#define QX_SORT_KEYS(prefix)                                                                          \
    TSortKeys                                                                                         \
    {                                                                                                 \
        &TSettings::prefix##FilterViewColToSort, &TSettings::Set##prefix##FilterViewColToSort,        \
            &TSettings::prefix##FilterViewColSortDirection, &TSettings::Set##prefix##FilterViewColSortDirection \
    }

// Built on first use as a function-local static. The array order sets both the tab order and the
// index of each list in Lists.
const std::array<TPage, 8>& Pages()
{
    static const std::array<TPage, 8> pages = {
        TPage{kMessageTextFilter, "邮件正文", "lvwMessageText", {kRule, kCase, kAction, kHits}, QX_SORT_KEYS(MessageText)},
        TPage{kSubjectFilter, "主题", "lvwSubject", {kRule, kCase, kAction, kHits}, QX_SORT_KEYS(Subject)},
        TPage{kSenderFilter, "发件人", "lvwSender", {QStringLiteral("用户名"), QStringLiteral("域"), kCase, kAction, kHits},
              QX_SORT_KEYS(Sender)},
        TPage{kHeaderFilter, "邮件头", "lvwHeader", {QStringLiteral("邮件头"), kRule, kCase, kAction, kHits},
              QX_SORT_KEYS(Header)},
        TPage{kPriorityFilter, "优先级", "lvwPriority", {kRule, kAction, kHits}, QX_SORT_KEYS(Priority)},
        TPage{kDateFilter, "日期", "lvwDate", {kRule, kAction, kHits}, QX_SORT_KEYS(Date)},
        TPage{kSizeFilter, "大小", "lvwSize", {kRule, kAction, kHits}, QX_SORT_KEYS(Size)},
        TPage{kAttachmentFilter, "附件", "lvwAttachment", {kRule, kAction, kHits}, QX_SORT_KEYS(Attachment)},
    };
    return pages;
}

#undef QX_SORT_KEYS

// The settings that save and restore this window's size and state.
const TPlacementKeys kPlacement = {&TSettings::FiltersFormWidth,       &TSettings::SetFiltersFormWidth,
                                   &TSettings::FiltersFormHeight,      &TSettings::SetFiltersFormHeight,
                                   &TSettings::FiltersFormWindowState, &TSettings::SetFiltersFormWindowState};

} // namespace

TfrmFilters::TfrmFilters(QWidget* parent)
    : QDialog(parent), Form(std::make_unique<Ui::frmFilters>()), File(std::make_unique<TFiltersFile>())
{
    Form->setupUi(this);
    setWindowTitle(QStringLiteral("邮件规则"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setMinimumSize(606, 390);
    resize(720, 480);
    // The saved placement, when there is one, replaces the default size set just above.
    RestorePlacement(this, kPlacement);
    TSettings settings;
    Form->chkShowUserFilters->setChecked(settings.ShowUserFilters());
    Form->chkShowSystemFilters->setChecked(settings.ShowSystemFilters());
    BuildPages();

    connect(Form->btnAdd, &QPushButton::clicked, this, &TfrmFilters::Add);
    connect(Form->btnProperties, &QPushButton::clicked, this, &TfrmFilters::Properties);
    connect(Form->btnDelete, &QPushButton::clicked, this, &TfrmFilters::Delete);
    connect(Form->btnFind, &QPushButton::clicked, this, &TfrmFilters::Find);
    connect(Form->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(Form->btnHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(1007); });
    connect(Form->btnImport, &QPushButton::clicked, this, &TfrmFilters::Import);
    connect(Form->btnOptions, &QPushButton::clicked, this, &TfrmFilters::Options);
    connect(Form->btnBackup, &QPushButton::clicked, this, &TfrmFilters::Backup);
    connect(Form->chkShowUserFilters, &QCheckBox::clicked, this, &TfrmFilters::ShowFiltersClicked);
    connect(Form->chkShowSystemFilters, &QCheckBox::clicked, this, &TfrmFilters::ShowFiltersClicked);
    connect(Form->pgcFilters, &QTabWidget::currentChanged, this, &TfrmFilters::PageChanged);

    Refill();
    Form->pgcFilters->setCurrentIndex(0);
    Initialising = false;
    UpdateEnabling();
}

TfrmFilters::~TfrmFilters()
{
    // The file is rewritten only when a rule or test changed during the session.
    if (IsModified) {
        TBusyCursor busy;
        File->OrderedRewrite(true);
    }
}

void TfrmFilters::BuildPages()
{
    AddAction = new QAction(QStringLiteral("添加(&A)..."), this);
    PropertiesAction = new QAction(QStringLiteral("属性(&P)..."), this);
    DeleteAction = new QAction(QStringLiteral("删除(&D)"), this);
    FindAction = new QAction(QStringLiteral("查找(&F)..."), this);
    auto* importAction = new QAction(QStringLiteral("导入(&I)..."), this);
    auto* backupAction = new QAction(QStringLiteral("备份(&B)"), this);
    connect(AddAction, &QAction::triggered, this, &TfrmFilters::Add);
    connect(PropertiesAction, &QAction::triggered, this, &TfrmFilters::Properties);
    connect(DeleteAction, &QAction::triggered, this, &TfrmFilters::Delete);
    connect(FindAction, &QAction::triggered, this, &TfrmFilters::Find);
    connect(importAction, &QAction::triggered, this, &TfrmFilters::Import);
    connect(backupAction, &QAction::triggered, this, &TfrmFilters::Backup);
    // Each call makes a new action, so the menu gets two separate separators.
    auto separator = [this] {
        auto* s = new QAction(this);
        s->setSeparator(true);
        return s;
    };
    // One action list is shared as the context menu of all eight lists.
    const QList<QAction*> menu = {AddAction,  PropertiesAction, DeleteAction, separator(),
                                  FindAction, separator(),      importAction, backupAction};
    for (std::size_t i = 0; i < Pages().size(); ++i) {
        const TPage& page = Pages()[i];
        auto* list = new TRuleList(Form->pgcFilters, page.Kind, page.Columns, page.Keys);
        list->setObjectName(page.List);
        list->setAccessibleName(QString::fromUtf8(page.Title));
        list->addActions(menu);
        Form->pgcFilters->addTab(list, QString::fromUtf8(page.Title));
        connect(list, &QTreeWidget::itemSelectionChanged, this, &TfrmFilters::UpdateEnabling);
        // Double-click or Enter opens a rule only when the Properties button is enabled, that is,
        // when a row is selected and its record may be edited.
        connect(list, &QTreeWidget::itemActivated, this, [this] {
            if (Form->btnProperties->isEnabled())
                Properties();
        });
        // Lists[i] matches Pages()[i].
        Lists[i] = list;
    }
    Countries = new TCountriesPage(Form->pgcFilters);
    Form->pgcFilters->addTab(Countries, QStringLiteral("国家"));
    // The tests page works on the same file object and reports its changes through Modified.
    Suspicious = new TSuspiciousTestsPage(Form->pgcFilters, *File);
    Form->pgcFilters->addTab(Suspicious, QStringLiteral("其他"));
    connect(Suspicious, &TSuspiciousTestsPage::Modified, this, [this] { IsModified = true; });
}

TRuleList* TfrmFilters::ListOf(std::uint8_t kind) const
{
    // A linear search by kind. It returns nullptr for kinds with no tab, and Refill then skips
    // those records.
    for (TRuleList* list : Lists)
        if (list->Kind() == kind)
            return list;
    return nullptr;
}

TRuleList* TfrmFilters::CurrentList() const
{
    // Returns nullptr on the countries and tests tabs. UpdateEnabling uses this to disable Add and
    // the show-filter boxes there.
    return qobject_cast<TRuleList*>(Form->pgcFilters->currentWidget());
}

void TfrmFilters::Refill()
{
    TBusyCursor busy;
    for (TRuleList* list : Lists) {
        list->setUpdatesEnabled(false);
        list->clear();
    }
    Suspicious->Reset();
    // The file is iterated over user rules and suspicious tests only, with user and system rules
    // shown as the two boxes choose.
    File->IterateByKinds(kUserRuleKinds | kSuspiciousKinds, Form->chkShowUserFilters->isChecked(),
                         Form->chkShowSystemFilters->isChecked());
    TFilterRecord& record = File->FilterRecord();
    for (File->First(); !File->AtEnd(); File->GoToNext()) {
        File->ReadNext(record);
        // A failed read ends the pass, and the rows read so far stay in place.
        if (!File->Stream.Good())
            break;
        if (kSuspiciousKinds.test(record.Filter.FilterType))
            Suspicious->SetRecord(record);
        else if (TRuleList* list = ListOf(record.Filter.FilterType))
            list->SetRow(record);
    }
    // The file's iteration is reset to every kind, so later file use is not limited by the filter
    // set above.
    File->IterateByKinds(kAllKinds, true, true);
    for (TRuleList* list : Lists) {
        list->Resort();
        if (list->topLevelItemCount() > 0)
            list->SelectRow(list->topLevelItem(0));
        list->setUpdatesEnabled(true);
    }
    UpdateEnabling();
}

void TfrmFilters::PageChanged()
{
    // The countries page is loaded only on its first visit.
    if (Form->pgcFilters->currentWidget() == Countries && !Countries->Loaded())
        Countries->Load();
    if (TRuleList* list = CurrentList())
        list->setFocus();
    UpdateEnabling();
}

void TfrmFilters::UpdateEnabling()
{
    TRuleList* list = CurrentList();
    // -1 stands for no list or no selected row; both cases disable Properties and Delete.
    const std::int64_t position = list ? list->SelectedPosition() : -1;
    const std::uint8_t attributes = position >= 0 ? File->ReadAttributesAt(position) : 0;
    // Find is offered only for a non-empty list whose kind is numbered no higher than
    // kHeaderFilter.
    const bool findable = list && list->topLevelItemCount() > 0 && list->Kind() <= kHeaderFilter;
    Form->btnAdd->setEnabled(list != nullptr);
    // Each record's attribute bits can forbid editing or deleting it, as for a system rule.
    Form->btnProperties->setEnabled(position >= 0 && !(attributes & kNoEditAttribute));
    Form->btnDelete->setEnabled(position >= 0 && !(attributes & kNoDeleteAttribute));
    Form->btnFind->setEnabled(findable);
    Form->chkShowUserFilters->setEnabled(list != nullptr);
    Form->chkShowSystemFilters->setEnabled(list != nullptr);
    AddAction->setEnabled(Form->btnAdd->isEnabled());
    PropertiesAction->setEnabled(Form->btnProperties->isEnabled());
    DeleteAction->setEnabled(Form->btnDelete->isEnabled());
    FindAction->setEnabled(findable);
}

void TfrmFilters::ShowFiltersClicked()
{
    if (Initialising)
        return;
    TSettings settings;
    settings.SetShowUserFilters(Form->chkShowUserFilters->isChecked());
    settings.SetShowSystemFilters(Form->chkShowSystemFilters->isChecked());
    Refill();
    // Refill clears every list, so PageChanged is run to restore focus and button states.
    PageChanged();
}

void TfrmFilters::Add()
{
    TRuleList* list = CurrentList();
    if (!list)
        return;
    // Position -1 asks the dialog for a new rule. On OK, Position() gives where the rule was
    // written.
    std::unique_ptr<TfrmRuleDialog> dialog = MakeRuleDialog(this, list->Kind(), -1);
    if (dialog->exec() != QDialog::Accepted)
        return;
    IsModified = true;
    TFilterRecord& record = File->FilterRecord();
    // The row is built from the record as re-read from the file, so the list shows what was
    // actually stored.
    File->ReadAt(record, dialog->Position());
    QTreeWidgetItem* row = list->SetRow(record);
    list->SelectRow(row);
    // The list is re-sorted after the row is set, so a new row lands in its sorted place.
    list->Resort();
    list->setFocus();
    UpdateEnabling();
}

void TfrmFilters::Properties()
{
    TRuleList* list = CurrentList();
    const std::int64_t position = list ? list->SelectedPosition() : -1;
    // The same checks as UpdateEnabling. A call with no editable selection does nothing.
    if (position < 0 || (File->ReadAttributesAt(position) & kNoEditAttribute))
        return;
    std::unique_ptr<TfrmRuleDialog> dialog = MakeRuleDialog(this, list->Kind(), position);
    if (dialog->exec() != QDialog::Accepted)
        return;
    IsModified = true;
    TFilterRecord& record = File->FilterRecord();
    File->ReadAt(record, dialog->Position());
    list->SelectRow(list->SetRow(record));
    list->Resort();
    UpdateEnabling();
}

void TfrmFilters::Delete()
{
    TRuleList* list = CurrentList();
    const std::int64_t position = list ? list->SelectedPosition() : -1;
    if (position < 0 || (File->ReadAttributesAt(position) & kNoDeleteAttribute))
        return;
    // The record is removed from the file only after the user confirms, and the row is removed
    // after that.
    if (!AskDeleteForGood(this, MessageText(1224)))
        return;
    File->DeleteAt(position);
    list->RemoveSelectedRow();
    IsModified = true;
    UpdateEnabling();
}

void TfrmFilters::Find()
{
    TRuleList* list = CurrentList();
    if (!list || !Form->btnFind->isEnabled())
        return;
    TfrmFindFilter find(this, *list, *File);
    // The find dialog can move the selection in the list, so enabling is recomputed afterwards.
    find.exec();
    UpdateEnabling();
}

void TfrmFilters::Backup()
{
    // Backup and Import use the same fixed file, so Import reads back the last backup. Only user
    // rule kinds are exported.
    const std::string path = DataFilePath(kFiltersBackupFileName);
    {
        // The busy cursor is scoped to the export and is gone before the message box appears.
        TBusyCursor busy;
        File->Export(path, kUserRuleKinds);
    }
    QMessageBox::information(this, AppTitle(), MessageText(1373, {PathToQString(path)}));
}

void TfrmFilters::Import()
{
    const std::string path = DataFilePath(kFiltersBackupFileName);
    if (QMessageBox::question(this, MessageText(1108), MessageText(1374, {PathToQString(path)})) != QMessageBox::Yes)
        return;
    int added = 0;
    {
        TBusyCursor busy;
        // Returns the number of rules added. The lists are refilled and the file marked modified
        // only when at least one was added.
        added = File->Import(path, kUserRuleKinds, true, false);
    }
    QMessageBox::information(this, AppTitle(), MessageText(1375, {PathToQString(path)}));
    if (added > 0) {
        Refill();
        IsModified = true;
    }
}

void TfrmFilters::done(int result)
{
    // Every way of closing passes through done, so the placement is saved whichever button or key
    // closed the window.
    SavePlacement(this, kPlacement);
    QDialog::done(result);
}

void TfrmFilters::Options()
{
    TfrmOptions options(this, true);
    if (options.exec() != QDialog::Accepted || !options.Changed())
        return;
    OptionsSaved = true;
    // The flags are combined with OR, so a later Options session that changes nothing cannot clear
    // an earlier change.
    InboxRecent = InboxRecent || options.InboxRecentChanged();
    KilledRecent = KilledRecent || options.KilledRecentChanged();
    // A new font size from the options is applied to every rule list.
    for (TRuleList* list : Lists)
        list->ApplyFontSize();
}
