/*
 * Builds the Message menu, puts it into the menu bar and connects each action to a handler that
 * works on row indexes of the list model. Row changes go through TMessageViews, and the handlers
 * close them with EndRowChanges. Kills are grouped into requests for TCheckAccounts, and marks
 * that teach the learned filter call TeachFromRows before the rows change. Which actions are shown
 * and enabled comes from MessageCommands over the context callback, recomputed each time the menu
 * is about to show. RowSelected and the single-shot read timer together mark the current row as
 * read after a delay.
 */
#include "ui/main/message_actions.h"

#include "app/settings.h"
#include "checking/check_accounts.h"
#include "filtering/filters_file.h"
#include "filtering/header_analysis.h"
#include "ui/common/busy_cursor.h"
#include "ui/common/qt_text.h"
#include "ui/common/window_helpers.h"
#include "ui/main/account_tree.h"
#include "ui/main/apply_filter_context.h"
#include "ui/main/mark_teacher.h"
#include "ui/main/message_list_model.h"
#include "ui/main/message_views.h"
#include "ui/rules/add_filter_wizard.h"
#include "ui/rules/friend_dialog.h"

#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QTreeView>

#include <algorithm>
#include <numeric>
#include <map>

// The list is the QObject parent, so this object is deleted with the list. Context is called anew
// whenever state is needed, so it reports the state at the moment of the call.
TMessageActions::TMessageActions(QMenuBar& bar, QAction* before, QTreeView& list, TMessageListModel& model,
                                 TMessageViews& views, TAccountTree& tree, TCheckAccounts& checks,
                                 std::function<TMessageContext()> context)
    : QObject(&list), List(list), Model(model), Views(views), Tree(tree), Checks(checks), Context(std::move(context))
{
    MessageMenu = new QMenu(QStringLiteral("邮件(&M)"), &bar);
    MessageMenu->setObjectName("mnuMessage");
    bar.insertMenu(before, MessageMenu);
    QMenu* m = MessageMenu;
    Kill = AddMenuAction(m, "actnMessageKill", "杀除(&K)", "杀除所有已选择邮件对应的邮件服务器上的邮件");
    // Ctrl+Delete kills, while plain Delete below only marks as deleted.
    Kill->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    Delete = AddMenuAction(m, "actnMessageDelete", "标记为删除(&D)", "将所有已选择邮件标记为“已删除”");
    Delete->setShortcut(QKeySequence::Delete);
    Undelete = AddMenuAction(m, "actnMessageUndelete", "移动到收件箱(&B)", "取消所有已选择邮件已删除标记，恢复为收件箱邮件");
    KillAllSpam = AddMenuAction(m, "actnMessageKillAllSpam", "杀除所有垃圾邮件(&A)", "杀除当前邮件列表中所有标记为“垃圾邮件”的邮件");
    m->addSeparator();
    MarkAsRead = AddMenuAction(m, "actnMessageMarkAsRead", "标记为已读(&R)", "将所有已选择邮件标记为“已读”");
    MarkAsUnread = AddMenuAction(m, "actnMessageMarkAsUnread", "标记为未读(&N)", "将所有已选择邮件标记为“未读”");
    MarkAllAsRead = AddMenuAction(m, "actnMessageMarkAllAsRead", "全部标记为已读(&E)", "将当前邮件列表中所有邮件标记为“已读”");
    m->addSeparator();
    MarkAsSuspicious = AddMenuAction(m, "actnMessageMarkAsPossibleSpam", "标记为可疑邮件(&P)", "将所有已选择邮件标记为“可疑邮件”");
    MarkAsSpam = AddMenuAction(m, "actnMessageMarkAsSpam", "标记为垃圾邮件(&S)", "将所有已选择邮件标记为“垃圾邮件”");
    MarkAsNormal = AddMenuAction(m, "actnMessageMarkAsNormal", "标记为正常邮件(&O)", "将所有已选择邮件标记为“正常邮件”");
    m->addSeparator();
    AddFilter = AddMenuAction(m, "actnMessageAddFilter", "添加邮件规则(&F)...", "按当前选择邮件信息添加邮件规则");
    AddFilter->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    AddFriend = AddMenuAction(m, "actnMessageAddFriend", "添加朋友(&I)...", "将当前选择邮件的发件人地址添加为朋友地址");
    AddFriend->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    ApplyFilters = AddMenuAction(m, "actnMessageApplyFilters", "应用邮件规则(&Y)", "将最新的邮件规则应用到所有已选择邮件");
    ApplyFilters->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    m->addSeparator();
    SelectAll = AddMenuAction(m, "actnMessageSelectAll", "全部选择(&L)", "选择当前邮件列表中的所有邮件");
    SelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    QMenu* quick = m->addMenu(QStringLiteral("快速操作(&Q)"));
    quick->setObjectName("mnuMessageQuickOperate");
    MarkAllAsNormal = AddMenuAction(quick, "actnMessageQuickOperateMarkAllAsNormal", "全部标记为正常邮件(&N)",
                          "将当前邮件列表中的所有邮件标记为正常邮件");
    ApplyFiltersToAll = AddMenuAction(quick, "actnMessageQuickOperateAllApplyFilters", "全部应用邮件规则(&A)",
                            "将最新的邮件规则应用到当前邮件列表中的所有邮件");
    SelectSuspicious = AddMenuAction(quick, "actnMessageQuickOperateSelectAllPossibleSpam", "选择所有可疑邮件(&P)",
                           "选择当前邮件列表中的所有可疑邮件");
    SelectSpam = AddMenuAction(quick, "actnMessageQuickOperateSelectAllSpam", "选择所有垃圾邮件(&S)",
                     "选择当前邮件列表中的所有垃圾邮件");
    SelectSuspiciousAndSpam = AddMenuAction(quick, "actnMessageQuickOperateSelectAllPossibleSpamAndSpam",
                                  "选择所有可疑及垃圾邮件(&O)", "选择当前邮件列表中的所有可疑及垃圾邮件");
    // The list's own shortcuts, so that they do not reach the preview or the logs.
    for (QAction* action : {Kill, Delete, SelectAll, AddFilter, AddFriend, ApplyFilters}) {
        // Adding each action to the list is what lets its widget-context shortcut fire there; the
        // same actions also stay in the menu.
        action->setShortcutContext(Qt::WidgetShortcut);
        List.addAction(action);
    }
    // Enabling is recomputed just before the menu opens, from the context at that moment.
    connect(MessageMenu, &QMenu::aboutToShow, this, &TMessageActions::UpdateEnabling);

    connect(Kill, &QAction::triggered, this, [this] { KillRows(SelectedRows()); });
    connect(KillAllSpam, &QAction::triggered, this, [this] {
        // Every row whose flags carry the spam bit is killed, in ascending row order, not only the
        // selected ones.
        std::vector<int> rows;
        for (int row = 0; row < Model.rowCount(); ++row)
            if (Model.Row(row).Flags & kSpamFlag)
                rows.push_back(row);
        KillRows(rows);
    });
    connect(Delete, &QAction::triggered, this, [this] { DeleteSelected(false); });
    connect(Undelete, &QAction::triggered, this, [this] { DeleteSelected(true); });
    connect(MarkAsRead, &QAction::triggered, this, [this] { SetRead(SelectedRows(), true); });
    connect(MarkAsUnread, &QAction::triggered, this, [this] { SetRead(SelectedRows(), false); });
    connect(MarkAllAsRead, &QAction::triggered, this, [this] {
        // rows holds every index of the list; three rows give {0, 1, 2}.
        std::vector<int> rows(Model.rowCount());
        std::iota(rows.begin(), rows.end(), 0);
        SetRead(rows, true);
    });
    connect(MarkAsSuspicious, &QAction::triggered, this, [this] { SetMark(SelectedRows(), kSuspiciousFlag); });
    connect(MarkAsSpam, &QAction::triggered, this, [this] {
        // Teaching reads the stored records before SetMark changes the rows.
        TeachFromRows(Views, Model, SelectedRows(), true);
        SetMark(SelectedRows(), kSpamFlag);
    });
    connect(MarkAsNormal, &QAction::triggered, this, [this] {
        TeachFromRows(Views, Model, SelectedRows(), false);
        SetMark(SelectedRows(), 0);
    });
    connect(MarkAllAsNormal, &QAction::triggered, this, [this] {
        std::vector<int> rows(Model.rowCount());
        std::iota(rows.begin(), rows.end(), 0);
        SetMark(rows, 0);
    });
    connect(AddFilter, &QAction::triggered, this, &TMessageActions::AddFilterFromSelected);
    connect(AddFriend, &QAction::triggered, this, &TMessageActions::AddFriendFromSelected);
    connect(ApplyFilters, &QAction::triggered, this, [this] { ApplyFiltersTo(SelectedRows()); });
    connect(ApplyFiltersToAll, &QAction::triggered, this, [this] {
        std::vector<int> rows(Model.rowCount());
        std::iota(rows.begin(), rows.end(), 0);
        ApplyFiltersTo(rows);
    });
    // Mask 0 makes SelectByMark take every row.
    connect(SelectAll, &QAction::triggered, this, [this] { SelectByMark(0); });
    connect(SelectSuspicious, &QAction::triggered, this, [this] { SelectByMark(kSuspiciousFlag); });
    connect(SelectSpam, &QAction::triggered, this, [this] { SelectByMark(kSpamFlag); });
    connect(SelectSuspiciousAndSpam, &QAction::triggered, this,
            [this] { SelectByMark(kSuspiciousFlag | kSpamFlag); });

    // Single-shot, so each start marks at most one row, once.
    ReadTimer.setSingleShot(true);
    connect(&ReadTimer, &QTimer::timeout, this, &TMessageActions::ReadTimerFired);
}

void TMessageActions::UpdateEnabling()
{
    // The Delete caption and its status tip are both message texts; the tip's id is the caption's
    // id plus 254.
    const TMessageCommands c = MessageCommands(Context());
    Delete->setEnabled(c.Delete);
    Delete->setText(MessageText(c.DeleteCaption));
    Delete->setStatusTip(MessageText(c.DeleteCaption + 254));
    // Kill and KillAllSpam are shown or hidden together, each with its own enabled state.
    Kill->setVisible(c.KillShown);
    Kill->setEnabled(c.Kill);
    KillAllSpam->setVisible(c.KillShown);
    KillAllSpam->setEnabled(c.KillAllSpam);
    Undelete->setVisible(c.UndeleteShown);
    Undelete->setEnabled(c.Undelete);
    MarkAsRead->setEnabled(c.MarkAsRead);
    MarkAsUnread->setEnabled(c.MarkAsUnread);
    MarkAsSuspicious->setEnabled(c.MarkAsSuspicious);
    MarkAsSpam->setEnabled(c.MarkAsSpam);
    MarkAsNormal->setEnabled(c.MarkAsNormal);
    // The whole-list actions all follow one flag.
    for (QAction* action : {MarkAllAsRead, SelectAll, MarkAllAsNormal, SelectSuspicious, SelectSpam,
                            SelectSuspiciousAndSpam})
        action->setEnabled(c.ListActions);
    AddFilter->setEnabled(c.AddFilterOrFriend);
    AddFriend->setEnabled(c.AddFilterOrFriend);
    ApplyFilters->setEnabled(c.ApplyFilters);
    ApplyFiltersToAll->setEnabled(c.ApplyFiltersToAll);
}

std::vector<int> TMessageActions::SelectedRows() const
{
    std::vector<int> rows;
    // Sorting ascending is what DeleteSelected's back-to-front walk and its use of rows.front() as
    // the lowest row rely on.
    for (const QModelIndex& index : List.selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TMessageActions::SetRead(const std::vector<int>& rows, bool read)
{
    TBusyCursor busy;
    // Only rows whose read state differs are written; EndRowChanges runs once after the loop, even
    // when nothing changed.
    for (int row : rows)
        if (Model.Row(row).Read != read)
            Views.SetRowRead(row, read);
    Views.EndRowChanges();
}

void TMessageActions::SetMark(const std::vector<int>& rows, std::uint16_t mark)
{
    TBusyCursor busy;
    for (int row : rows) {
        const std::uint16_t flags = Model.Row(row).Flags;
        // Mark 0 means normal: it changes rows carrying the suspicious or spam bit, while any
        // other mark changes rows lacking that bit. A spam row marked suspicious changes, a spam
        // row marked normal changes, and an unmarked row marked normal is skipped.
        const bool change = mark == 0 ? (flags & (kSuspiciousFlag | kSpamFlag)) != 0 : (flags & mark) == 0;
        if (change)
            Views.SetRowMark(row, mark);
    }
}

void TMessageActions::DeleteSelected(bool undelete)
{
    TBusyCursor busy;
    std::vector<int> rows = SelectedRows();
    // With no selected rows nothing changes and SelectionDone is not emitted.
    if (rows.empty())
        return;
    const TNodeKind kind = Tree.SelectedKind();
    // Moving rows back out of any of the three killed views teaches them as good mail, before the
    // undelete changes their records.
    if (undelete && (kind == kKilledNode || kind == kKilledRecentNode || kind == kKilledUnreadNode))
        TeachFromRows(Views, Model, rows, false);
    // Last to first, so that the rows still to visit keep their places.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        if (undelete)
            Views.UndeleteRow(*row);
        else
            Views.DeleteRow(*row);
    }
    Views.EndRowChanges();
    // The row that moved up into the first one's place is selected next.
    if (Model.rowCount() > 0)
        List.setCurrentIndex(Model.index(std::min(rows.front(), Model.rowCount() - 1), 0));
    Q_EMIT SelectionDone();
}

void TMessageActions::KillRows(const std::vector<int>& rows)
{
    // Spam is taught first, from the records as they are before the kill; TeachFromRows leaves
    // friends out, but their rows are still killed.
    TeachFromRows(Views, Model, rows, true);
    std::map<std::int32_t, TCheckAccountParas> requests;
    for (int row : rows) {
        const TMessageRow& shown = Model.Row(row);
        TAccountInfo* account = Views.Accounts().Find(shown.AccountId);
        if (!account)
            continue;
        TMessageRecord stored;
        // The record is read with no extra texts, as only its Uidl and the shown position go into
        // the kill.
        Views.Accounts().InboxFile(*account).ReadSelectedAt(stored, 0, shown.Position);
        // The map keeps one request per account. try_emplace builds it from the account id, true
        // and false for that account's first row, and later rows add their kills to it. Two rows
        // of account 5 give one request with two kills.
        auto request = requests.try_emplace(shown.AccountId, shown.AccountId, true, false).first;
        request->second.AddKill({stored.Uidl(), static_cast<std::int32_t>(shown.Position), 3, 0});
    }
    if (requests.empty())
        return;
    // The rows stay until the check has killed the messages and says so.
    std::vector<TCheckAccountParas> batch;
    // The batch follows the map's order, ascending account id, and reaches the scheduler in a
    // single call.
    for (auto& [id, request] : requests)
        batch.push_back(request);
    Checks.Check(batch);
}

void TMessageActions::ApplyFiltersTo(const std::vector<int>& rows)
{
    // Nothing runs for an empty row list or while the context reports busy.
    if (rows.empty() || Context().Busy)
        return;
    TBusyCursor busy;
    const TNodeKind kind = Tree.SelectedKind();
    // The run is told whether the selected node is one of the three killed views.
    TApplyFilterContext run(kind == kKilledNode || kind == kKilledRecentNode || kind == kKilledUnreadNode);
    for (int row : rows) {
        const TMessageRow& shown = Model.Row(row);
        TAccountInfo* account = Views.Accounts().Find(shown.AccountId);
        if (!account)
            continue;
        const TApplyFilterContext::TApplied applied = run.Apply(Views.Accounts().InboxFile(*account), shown.Position);
        // A row is updated only when Apply returns a position of zero or more; the new position,
        // flags and reason then replace the row's own.
        if (applied.Position >= 0)
            Views.SetRowFiltered(row, applied.Position, applied.Flags, applied.Reason);
    }
    // Each request the run collected goes to the scheduler in its own call, unlike KillRows, which
    // sends one batch.
    for (const auto& [id, request] : run.Requests())
        Checks.Check({request});
    // The preview reads the record again, at its new place.
    Q_EMIT SelectionDone();
}

bool TMessageActions::ReadSelectedMessage(TMessageRecord& message, int what)
{
    const std::vector<int> rows = SelectedRows();
    // Anything but exactly one selected row gives false, so a multiple selection reads nothing.
    if (rows.size() != 1)
        return false;
    const TMessageRow& shown = Model.Row(rows.front());
    TAccountInfo* account = Views.Accounts().Find(shown.AccountId);
    if (!account)
        return false;
    TInboxFile& inbox = Views.Accounts().InboxFile(*account);
    inbox.ReadSelectedAt(message, what, shown.Position);
    // True only when the read left the stream good and the record valid; the message may be partly
    // filled either way.
    return inbox.Stream.Good() && message.IsValid();
}

void TMessageActions::AddFilterFromSelected()
{
    const TMessageContext context = Context();
    TMessageRecord message;
    // Nothing opens while a check runs, while the window is busy, or when the one selected message
    // cannot be read with its header text and all parts.
    if (context.CheckRunning || context.Busy || !ReadSelectedMessage(message, kReadHeaderText | kReadAllParts))
        return;
    TfrmAddFilter wizard(List.window(), message);
    // Only an accepted wizard leads to the filters file being rewritten in order; a cancelled one
    // writes nothing.
    if (wizard.exec() == QDialog::Accepted) {
        TBusyCursor busy;
        TFiltersFile().OrderedRewrite(true);
    }
}

void TMessageActions::AddFriendFromSelected()
{
    const TMessageContext context = Context();
    TMessageRecord message;
    if (context.CheckRunning || context.Busy || !ReadSelectedMessage(message, kReadHeaderText))
        return;
    auto first = [](const char* name, const std::string& value) {
        // first gives the first address found in a header's value, or an empty string when there
        // is none.
        const std::vector<std::string> addresses = ExtractAddresses(name, value, true, true);
        return addresses.empty() ? std::string() : addresses.front();
    };
    std::string sender = first("From", message.From());
    // The Sender header is tried only when From yields no address. The first To address is passed
    // as the second text, and -1 as the dialog's id.
    if (sender.empty())
        sender = first("Sender", message.HeaderValue("Sender"));
    TfrmAddEditFriend dialog(List.window(), -1, ToQString(sender), ToQString(first("To", message.To())));
    if (dialog.exec() == QDialog::Accepted) {
        TBusyCursor busy;
        TFiltersFile().OrderedRewrite(true);
    }
}

void TMessageActions::SelectByMark(std::uint16_t mask)
{
    // Selecting makes RowSelected return at once while the selection model signals, so a selection
    // made here starts no read timer.
    Selecting = true;
    QItemSelection selection;
    for (int row = 0; row < Model.rowCount(); ++row)
        if (mask == 0 || (Model.Row(row).Flags & mask))
            selection.select(Model.index(row, 0), Model.index(row, kMessageColumnCount - 1));
    QItemSelectionModel& model = *List.selectionModel();
    model.select(selection, QItemSelectionModel::ClearAndSelect);
    // The current index moves to the first selected cell only when it lies outside the new
    // selection, and NoUpdate leaves the selection as set. When no row matches, the selection is
    // just cleared.
    if (!selection.isEmpty() && !model.isSelected(List.currentIndex()))
        model.setCurrentIndex(selection.indexes().first(), QItemSelectionModel::NoUpdate);
    Selecting = false;
    Q_EMIT SelectionDone();
}

void TMessageActions::RowSelected(bool windowShownAndActive)
{
    // The timer is stopped first, so a pending mark for the previous row is dropped even when this
    // call starts none.
    ReadTimer.stop();
    if (Selecting)
        return;
    const QModelIndex current = List.currentIndex();
    TSettings settings;
    if (current.isValid() && settings.AutoMarkAsRead() && windowShownAndActive && !Model.Row(current.row()).Read) {
        // A negative delay counts as zero; a setting of 5 starts a 5000 ms timer.
        ReadTimer.start(std::max(0, settings.AutoMarkAsReadAfterSeconds()) * 1000);
    }
}

void TMessageActions::ReadTimerFired()
{
    const QModelIndex current = List.currentIndex();
    // Everything is checked again when the timer fires, as the list may have been hidden, left
    // without a current row, or the row read in the meantime.
    if (!List.isVisible() || !current.isValid() || Model.Row(current.row()).Read)
        return;
    SetRead({current.row()}, true);
}
