/*
 * Adds five commands to the message menu and runs them on the single selected row. Their enabling
 * is refreshed each time the menu is about to show, from the current message context. Complaint,
 * forward and read again open their dialog and hand its request to the account checks on OK. Error
 * message and report spam build their request directly from the settings. Each command first turns
 * the selection into the account's inbox file and the row's position, and does nothing when that
 * fails.
 */
#include "ui/messages/message_server_actions.h"

#include "app/settings.h"
#include "checking/check_accounts.h"
#include "storage/inbox_file.h"
#include "storage/message_record.h"
#include "ui/common/qt_text.h"
#include "ui/main/message_actions.h"
#include "ui/main/message_list_model.h"
#include "ui/main/message_views.h"
#include "ui/messages/error_message_recipients.h"
#include "ui/messages/forward_message_dialog.h"
#include "ui/messages/retrieve_message_dialog.h"
#include "ui/messages/send_complaint_dialog.h"

#include <QItemSelectionModel>
#include <QMenu>
#include <QMessageBox>
#include <QTreeView>

TMessageServerActions::TMessageServerActions(TMessageActions& actions, QTreeView& list, TMessageListModel& model,
                                             TMessageViews& views, TCheckAccounts& checks, QWidget& window,
                                             std::function<bool(const QString&)> ask)
    : QObject(&list), Actions(actions), List(list), Model(model), Views(views), Checks(checks), Window(window),
      Ask(std::move(ask))
{
    QMenu* menu = actions.Menu();
    const auto add = [this, menu](const char* name, const char* caption, const char* hint) {
        auto* action = new QAction(QString::fromUtf8(caption), this);
        action->setObjectName(name);
        action->setStatusTip(QString::fromUtf8(hint));
        // Each action is inserted before select all, so the five keep this order and the separator
        // added next falls between them and select all.
        menu->insertAction(Actions.SelectAll, action);
        return action;
    };
    SendErrorMessage = add("actnMessageSendErrorMessage", "发送报错邮件(&M)...", "发送报错邮件到当前选择邮件的发件人");
    Complain = add("actnMessageComplain", "发送投诉邮件(&C)...", "发送投诉邮件到当前选择邮件的发件人或其他相关邮件地址");
    Forward = add("actnMessageForward", "转发邮件(&W)...", "将当前选择邮件转发到其他邮件地址");
    Retrieve = add("actnMessageRetrieve", "重新读取邮件(&V)...", "重新读取当前选择邮件更多或全部信息");
    ReportSpam = add("actnMessageReportSpam", "报告垃圾邮件(&T)...", "向我们通知软件未能识别的垃圾邮件");
    menu->insertSeparator(Actions.SelectAll);
    connect(menu, &QMenu::aboutToShow, this, &TMessageServerActions::UpdateEnabling);

    connect(SendErrorMessage, &QAction::triggered, this, &TMessageServerActions::SendErrorMessageNow);
    connect(Complain, &QAction::triggered, this, [this] { RunDialog<TfrmSendComplaintMessage>(); });
    connect(Forward, &QAction::triggered, this, [this] { RunDialog<TfrmForwardMessage>(); });
    connect(Retrieve, &QAction::triggered, this, [this] { RunDialog<TfrmRetrieveMessage>(); });
    connect(ReportSpam, &QAction::triggered, this, &TMessageServerActions::SendReportSpam);
}

void TMessageServerActions::UpdateEnabling()
{
    const TMessageCommands c = MessageCommands(Actions.CurrentContext());
    // Error message, complaint, forward and report spam share the Send flag; only reading again
    // has its own.
    for (QAction* action : {SendErrorMessage, Complain, Forward, ReportSpam})
        action->setEnabled(c.Send);
    Retrieve->setEnabled(c.Retrieve);
}

TInboxFile* TMessageServerActions::SelectedMessage(std::int64_t& position) const
{
    const QModelIndexList rows = List.selectionModel()->selectedRows();
    if (rows.size() != 1)
        return nullptr;
    const TMessageRow& row = Model.Row(rows.first().row());
    TAccountInfo* account = Views.Accounts().Find(row.AccountId);
    if (!account)
        return nullptr;
    position = row.Position;
    return &Views.Accounts().InboxFile(*account);
}

template <class TDialog>
void TMessageServerActions::RunDialog()
{
    std::int64_t position = 0;
    TInboxFile* inbox = SelectedMessage(position);
    if (!inbox)
        return;
    // The dialog is given the inbox and position when it is built; its request is taken only after
    // exec returns Accepted.
    TDialog dialog(&Window, *inbox, position);
    if (dialog.exec() == QDialog::Accepted)
        Checks.Check({dialog.Request()});
}

void TMessageServerActions::SendErrorMessageNow()
{
    TSettings settings;
    const std::string templateFile = settings.DefaultSendErrorMessageFilePathName();
    std::int64_t position = 0;
    TInboxFile* inbox = SelectedMessage(position);
    if (!inbox)
        return;
    TMessageRecord message;
    // Only the header text is read, which covers Sender, From and Reply-To.
    inbox->ReadSelectedAt(message, kReadHeaderText, position);
    const auto bits = static_cast<std::uint16_t>(settings.DefaultSendErrorMessageToActionExtInfo());
    const std::vector<std::string> recipients = ErrorMessageRecipients(message, bits);
    const QString refusal = ErrorMessageRefusal(templateFile, recipients);
    // A non-empty refusal is shown as a warning, and nothing is sent.
    if (!refusal.isEmpty()) {
        QMessageBox::warning(&Window, AppTitle(), refusal);
        return;
    }
    TCheckAccountParas request(inbox->AccountId(), false, false);
    for (const std::string& recipient : recipients)
        request.AddComplaint({true, static_cast<std::int32_t>(position), recipient, templateFile});
    Checks.Check({request});
}

void TMessageServerActions::SendReportSpam()
{
    TSettings settings;
    const std::string address = settings.ReportSpamAddress();
    // The address is checked before the selection, so an unset address warns even when no single
    // row is selected.
    if (address.empty()) {
        QMessageBox::warning(&Window, AppTitle(), QStringLiteral("没有设置报告垃圾邮件的地址。"));
        return;
    }
    std::int64_t position = 0;
    TInboxFile* inbox = SelectedMessage(position);
    if (!inbox)
        return;
    const std::int32_t accountId = inbox->AccountId();
    // The question appears only when its setting is on; declining sends nothing.
    if (settings.ShowWarningBeforeReportSpam() && !Ask(MessageText(1364, {ToQString(address)})))
        return;
    TForwardMessagePara report;
    report.MessagePosition = static_cast<std::int32_t>(position);
    report.To = address;
    // A forward with ReportSpam set, whose only recipient is the configured address.
    report.ReportSpam = true;
    report.UseSMTPRelay = settings.UseSMTPRelayWhenReportsSpam();
    TCheckAccountParas request(accountId, false, false);
    request.AddForward(report);
    Checks.Check({request});
}
