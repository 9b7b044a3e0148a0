/*
 * Builds a list of complaint rows from the domains and addresses found in one stored message; each
 * row is a recipient with a template file. Checked admin names on the current domain, or checked
 * found addresses, are added with the template chosen for that kind, and duplicate rows are
 * skipped. A hidden column carries the template path that Request sends. The buttons are
 * re-enabled after every change to the selection, checks or rows, and Send needs at least one row.
 */
#include "ui/messages/send_complaint_dialog.h"

#include "app/settings.h"
#include "filtering/complaint_addresses.h"
#include "filtering/complaints_file.h"
#include "storage/inbox_file.h"
#include "storage/message_record.h"
#include "ui/common/qt_text.h"
#include "ui/common/window_helpers.h"
#include "ui_send_complaint_dialog.h"

namespace {

constexpr int kFileColumn = 2;

// The templates by description, each with its file; the default one selected.
void FillTemplates(QComboBox* combo, const std::string& defaultPath)
{
    for (const TComplaintsFileInfo& info : ComplaintsFileList()) {
        // Templates without a description are not offered; the item data holds the path that
        // AddRow reads. When no path matches the default, the combo keeps the first item added as
        // current.
        if (info.Description.empty())
            continue;
        combo->addItem(ToQString(info.Description), ToQString(info.Path));
        if (info.Path == defaultPath)
            combo->setCurrentIndex(combo->count() - 1);
    }
}

void AddCheckable(QListWidget* list, const QString& text)
{
    auto* item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
}

} // namespace

TfrmSendComplaintMessage::TfrmSendComplaintMessage(QWidget* parent, TInboxFile& inbox, std::int64_t position)
    : QDialog(parent), Form(std::make_unique<Ui::frmSendComplaintMessage>()), AccountId(inbox.AccountId()),
      Position(position)
{
    Form->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    Form->lvwComplaints->setColumnHidden(kFileColumn, true);

    TMessageRecord message;
    // The header and all parts are read, so addresses in the body are found as well.
    inbox.ReadSelectedAt(message, kReadHeaderText | kReadAllParts, position);
    const TComplaintAddresses found = CollectComplaintAddresses(message.HeaderText(), message.AllText());
    for (const std::string& domain : found.Domains)
        Form->lstDomain->addItem(ToQString(domain));
    // Selects the first domain; with no domains there is no current item, and adding domain rows
    // stays disabled.
    Form->lstDomain->setCurrentRow(0);
    for (const char* name : {"abuse", "postmaster", "webmaster"})
        AddCheckable(Form->clbAdmin, QString::fromLatin1(name));
    for (const TFoundAddress& address : found.Addresses) {
        auto* item = new QTreeWidgetItem(Form->lvwEmailAddress, {ToQString(address.Source), ToQString(address.Address)});
        // Only column 0 has a check box; column 1 holds the address that AddAddressRows adds.
        item->setCheckState(0, Qt::Unchecked);
    }
    Form->lvwEmailAddress->resizeColumnToContents(0);
    TSettings settings;
    FillTemplates(Form->cboDomainMessageType, settings.DefaultComplainToAdminMessageFilePathName());
    FillTemplates(Form->cboUserMessageType, settings.DefaultComplainToUserMessageFilePathName());

    connect(Form->lstDomain, &QListWidget::currentRowChanged, this, [this] { UpdateEnabling(); });
    connect(Form->clbAdmin, &QListWidget::itemChanged, this, [this] { UpdateEnabling(); });
    connect(Form->lvwEmailAddress, &QTreeWidget::itemChanged, this, [this] { UpdateEnabling(); });
    connect(Form->lvwComplaints, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateEnabling(); });
    connect(Form->btnAddDomain, &QPushButton::clicked, this, [this] { AddDomainRows(); });
    connect(Form->btnAddEmailAddress, &QPushButton::clicked, this, [this] { AddAddressRows(); });
    connect(Form->btnRemove, &QPushButton::clicked, this, [this] {
        // Deleting the items takes them out of the tree; the row count then decides whether Send
        // is enabled.
        qDeleteAll(Form->lvwComplaints->selectedItems());
        UpdateEnabling();
    });
    connect(Form->btnSend, &QPushButton::clicked, this, &QDialog::accept);
    connect(Form->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    UpdateEnabling();
}

TfrmSendComplaintMessage::~TfrmSendComplaintMessage() = default;

TCheckAccountParas TfrmSendComplaintMessage::Request() const
{
    TCheckAccountParas request(AccountId, false, false);
    for (int i = 0; i < Form->lvwComplaints->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = Form->lvwComplaints->topLevelItem(i);
        // Each row becomes one complaint, in list order: column 0 is the recipient and the hidden
        // column is the template path.
        request.AddComplaint({false, static_cast<std::int32_t>(Position), FromQString(row->text(0)),
                              FromQString(row->text(kFileColumn))});
    }
    return request;
}

void TfrmSendComplaintMessage::AddDomainRows()
{
    const QListWidgetItem* domain = Form->lstDomain->currentItem();
    if (!domain)
        return;
    for (int i = 0; i < Form->clbAdmin->count(); ++i)
        if (Form->clbAdmin->item(i)->checkState() == Qt::Checked)
            AddRow(Form->clbAdmin->item(i)->text() + '@' + domain->text(), Form->cboDomainMessageType);
    UpdateEnabling();
}

void TfrmSendComplaintMessage::AddAddressRows()
{
    for (int i = 0; i < Form->lvwEmailAddress->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = Form->lvwEmailAddress->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            AddRow(item->text(1), Form->cboUserMessageType);
    }
    UpdateEnabling();
}

void TfrmSendComplaintMessage::AddRow(const QString& recipient, const QComboBox* templates)
{
    const QString file = templates->currentData().toString();
    // Rows match when recipient and file are equal ignoring case; the same recipient with another
    // template makes a new row.
    for (int i = 0; i < Form->lvwComplaints->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = Form->lvwComplaints->topLevelItem(i);
        if (row->text(0).compare(recipient, Qt::CaseInsensitive) == 0 &&
            row->text(kFileColumn).compare(file, Qt::CaseInsensitive) == 0)
            return;
    }
    // The columns are the recipient, the template description and, hidden, the path.
    new QTreeWidgetItem(Form->lvwComplaints, {recipient, templates->currentText(), file});
    Form->lvwComplaints->resizeColumnToContents(0);
}

void TfrmSendComplaintMessage::UpdateEnabling()
{
    // The add buttons also need a template; index -1 means the combo has no templates, as none has
    // a description.
    Form->btnAddDomain->setEnabled(Form->lstDomain->currentItem() && AnyItemChecked(Form->clbAdmin->model()) &&
                                   Form->cboDomainMessageType->currentIndex() >= 0);
    Form->btnAddEmailAddress->setEnabled(AnyItemChecked(Form->lvwEmailAddress->model()) &&
                                         Form->cboUserMessageType->currentIndex() >= 0);
    Form->btnRemove->setEnabled(!Form->lvwComplaints->selectedItems().isEmpty());
    Form->btnSend->setEnabled(Form->lvwComplaints->topLevelItemCount() > 0);
}
