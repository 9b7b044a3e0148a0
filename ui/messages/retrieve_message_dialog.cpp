/*
 * Reads the message's UIDL when built and lets the user choose the whole message or its first
 * lines, with 250 proposed. It checks the line count on OK and builds a check of the account that
 * reads that UIDL again.
 */
#include "ui/messages/retrieve_message_dialog.h"

#include "storage/inbox_file.h"
#include "storage/message_record.h"
#include "ui/common/qt_text.h"
#include "ui_retrieve_message_dialog.h"

#include <QMessageBox>

TfrmRetrieveMessage::TfrmRetrieveMessage(QWidget* parent, TInboxFile& inbox, std::int64_t position)
    : QDialog(parent), Form(std::make_unique<Ui::frmRetrieveMessage>()), AccountId(inbox.AccountId()),
      Position(position)
{
    // Read now: checks that run while the dialog is open may close the window's inbox file.
    TMessageRecord stored;
    inbox.ReadSelectedAt(stored, 0, position);
    // The UIDL names the message on the server; the position is kept for the request.
    Uidl = stored.Uidl();
    Form->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    Form->cboTopMsgLines->setCurrentText(QStringLiteral("250"));
    // Typing a line count chooses reading the first lines.
    connect(Form->cboTopMsgLines, &QComboBox::currentTextChanged, this, [this] { Form->optTop->setChecked(true); });
    connect(Form->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Form->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmRetrieveMessage::~TfrmRetrieveMessage() = default;

void TfrmRetrieveMessage::accept()
{
    if (Form->optTop->isChecked()) {
        bool number = false;
        Lines = Form->cboTopMsgLines->currentText().trimmed().toInt(&number);
        // A non-number or a negative count keeps the dialog open with a warning, while zero is
        // accepted; " 12 " trims to 12.
        if (!number || Lines < 0) {
            QMessageBox::warning(this, AppTitle(), MessageText(1159));
            Form->cboTopMsgLines->setFocus();
            return;
        }
    }
    QDialog::accept();
}

TCheckAccountParas TfrmRetrieveMessage::Request() const
{
    TRetrieveMessagePara retrieve;
    retrieve.Uidl = Uidl;
    retrieve.MessagePosition = static_cast<std::int32_t>(Position);
    const bool top = Form->optTop->isChecked();
    // Lines holds a checked value only once accept has passed the first-lines branch, so it is
    // sent only in mode 1; the whole message sends 0.
    retrieve.ReadMode = top ? 1 : 3;
    retrieve.Lines = top ? Lines : 0;
    TCheckAccountParas request(AccountId, true, false);
    request.AddRetrieve(retrieve);
    return request;
}
