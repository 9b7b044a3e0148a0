/*
 * Runs the add-account wizard as a stack of pages. The frames take indexes 0 to 4 ahead of the
 * pages the form already has, are loaded from the default properties, and are walked with Next and
 * Previous. Next checks only the page being left, so Previous never checks. On the summary page,
 * Next calls Finish, which copies every frame into Account and adds it to the accounts file. If
 * adding fails, the first two pages are checked again to show which field clashes; otherwise a
 * general warning appears.
 */
#include "ui/accounts/add_account_dialog.h"

#include "storage/accounts_file.h"
#include "storage/program_record.h"
#include "ui/accounts/account_common_info_frame.h"
#include "ui/accounts/account_events_info_frame.h"
#include "ui/accounts/account_mail_program_info_frame.h"
#include "ui/accounts/account_mail_server_info_frame.h"
#include "ui/accounts/account_receive_messages_info_frame.h"
#include "ui/accounts/account_webpage_info_frame.h"
#include "ui/accounts/program_targets.h"
#include "ui/common/help.h"
#include "ui/common/pictures.h"
#include "ui/common/qt_text.h"
#include "ui/common/window_helpers.h"
#include "ui_add_account_dialog.h"

#include <QMessageBox>
#include <QVBoxLayout>

namespace {

// Index of the last page, which holds no frame and lists what the other pages hold.
constexpr int kSummaryPage = 5;
// One step title message per page, in page order.
constexpr int kStepTitles[TfrmAddAccount::kPageCount] = {1004, 1005, 1163, 1006, 1164, 1007};

} // namespace

TfrmAddAccount::TfrmAddAccount(QWidget* parent) : QDialog(parent), Form(std::make_unique<Ui::TfrmAddAccount>())
{
    Form->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    Form->imgLogo->setPixmap(Picture("logo").pixmap(48, 48));
    QFont bold = Form->lblStepTitle->font();
    bold.setBold(true);
    Form->lblStepTitle->setFont(bold);

    Common = new TfraAccountCommonInfo;
    MailServer = new TfraAccountMailServerInfo;
    ReceiveMessages = new TfraAccountReceiveMessagesInfo;
    MailProgram = new TfraAccountMailProgramInfo;
    Webpage = new TfraAccountWebpageInfo;
    Events = new TfraAccountEventsInfo;
    // The mail program and web page share one page, stacked without margins, with the free space
    // at the bottom.
    auto* programs = new QWidget;
    auto* layout = new QVBoxLayout(programs);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(MailProgram);
    layout->addWidget(Webpage);
    layout->addStretch();
    QWidget* const pages[] = {Common, MailServer, ReceiveMessages, programs, Events};
    // Each insert at i goes ahead of the form's own pages, so the frames take indexes 0 to 4 in
    // array order.
    for (int i = 0; i < kSummaryPage; ++i)
        Form->pgsWizard->insertWidget(i, pages[i]);

    // The new account starts from the default properties, and every frame shows those values
    // before the first page appears.
    Account.InitFromDefaults();
    Common->Load(Account, NewAccountMode);
    MailServer->Load(Account, NewAccountMode);
    ReceiveMessages->Load(Account.General);
    MailProgram->Load(Account.General);
    Webpage->Load(Account);
    Events->Load(Account.General);

    connect(Form->btnNext, &QPushButton::clicked, this, &TfrmAddAccount::btnNextClick);
    connect(Form->btnPrevious, &QPushButton::clicked, this, &TfrmAddAccount::btnPreviousClick);
    connect(Form->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Form->btnHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(1002); });
    ShowPage(0);
}

TfrmAddAccount::~TfrmAddAccount() = default;

int TfrmAddAccount::Page() const
{
    return Form->pgsWizard->currentIndex();
}

void TfrmAddAccount::ShowPage(int page)
{
    Form->pgsWizard->setCurrentIndex(page);
    Form->lblStepTitle->setText(MessageText(kStepTitles[page]));
    // The summary is rebuilt on each visit, so it reflects edits made after going back.
    if (page == kSummaryPage) {
        QStringList lines;
        Common->Summary(lines);
        MailServer->Summary(lines);
        ReceiveMessages->Summary(lines);
        MailProgram->Summary(lines);
        Webpage->Summary(lines);
        Events->Summary(lines);
        SetTextSilently(Form->memSummary, lines.join('\n'));
        ScrollToTop(Form->memSummary);
    }
    Form->btnPrevious->setEnabled(page > 0);
    // The Next button's text changes on the summary page, where a click finishes.
    Form->btnNext->setText(MessageText(page == kSummaryPage ? 1003 : 1002));
    // The page's first field takes the focus.
    QWidget* shown = Form->pgsWizard->currentWidget();
    // Walks the focus chain from the page until it leaves the page or comes back round. It takes
    // the first enabled widget that accepts Tab focus. If none is found, the focus stays where it
    // was.
    for (QWidget* w = shown->nextInFocusChain(); w != shown && shown->isAncestorOf(w); w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled()) {
            w->setFocus();
            break;
        }
}

bool TfrmAddAccount::ValidatePage(int page)
{
    switch (page) {
    // -1 because a new account has no Id yet.
    case 0: return Common->Validate(NewAccountMode, -1);
    case 1: return MailServer->Validate(NewAccountMode, -1);
    case 2: return ReceiveMessages->Validate();
    // The shared page checks only the mail program; the web page frame has no check.
    case 3: return MailProgram->Validate();
    case 4: return Events->Validate();
    default: return true;
    }
}

void TfrmAddAccount::btnNextClick()
{
    const int page = Page();
    if (page == kSummaryPage) {
        Finish();
        return;
    }
    // A failing check has already shown its error, so the page just stays.
    if (ValidatePage(page))
        ShowPage(page + 1);
}

void TfrmAddAccount::btnPreviousClick()
{
    // Guarded even though the button is disabled on page 0.
    if (Page() > 0)
        ShowPage(Page() - 1);
}

void TfrmAddAccount::Finish()
{
    Common->Save(Account);
    MailServer->Save(Account);
    ReceiveMessages->Save(Account.General);
    MailProgram->Save(Account.General);
    Webpage->Save(Account);
    Events->Save(Account.General);
    ProgramsAdded = SavingAddsProgram(kMailProgramKind, MailProgram->Target()) ||
                    SavingAddsProgram(kWebpageKind, Webpage->Target());
    // Another program may have taken the name or the server meanwhile; the pages say which.
    if (!TAccountsFile().AddAccount(Account)) {
        // The first failing page comes forward, and its frame's check shows the error.
        for (int page = 0; page < 2; ++page)
            if (!ValidatePage(page)) {
                ShowPage(page);
                return;
            }
        QMessageBox::warning(this, AppTitle(), MessageText(1009, {ToQString(Account.AccountName)}));
        return;
    }
    // Account.Id as it stands after AddAccount returned true; AccountId reports -1 until here.
    NewId = Account.Id;
    accept();
}
