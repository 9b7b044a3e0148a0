/*
 * Runs the first-use wizard as a forward-only sequence of stacked pages whose indices are the enum
 * values. Each press of the forward button calls DoPage to carry out the page shown, then
 * PreparePage on the following pages until one returns true, so empty pages are passed over;
 * preparing can itself open dialogs. Shared counters and the Accounts list collect what was done,
 * for the summary and for the accessors. The account importer and the mail-program search are kept
 * from a page's preparation until its execution.
 */
#include "ui/import/first_use_wizard.h"

#include "filtering/filters_file.h"
#include "import/import_accounts_from_internet_account.h"
#include "import/import_accounts_from_thunderbird.h"
#include "import/import_addresses_from_outlook_express.h"
#include "import/mail_program_search.h"
#include "storage/accounts_file.h"
#include "storage/programs_file.h"
#include "ui/accounts/add_account_dialog.h"
#include "ui/common/busy_cursor.h"
#include "ui/common/pictures.h"
#include "ui/common/qt_text.h"
#include "ui/import/account_import_list.h"
#include "ui/import/import_friends_wizard.h"
#include "ui/import/learn_mail_page.h"
#include "ui_first_use_wizard.h"

#include <QMessageBox>

namespace {

// Page indices in pgsWizard; btnNextClick relies on their order, with kFinishPage last.
enum { kWelcomePage, kMailProgramPage, kAccountPage, kAddressPage, kLearnPage, kFinishPage };

} // namespace

TfrmFirstUseWizard::TfrmFirstUseWizard(QWidget* parent, bool firstRun)
    : QDialog(parent), Form(std::make_unique<Ui::TfrmFirstUseWizard>())
{
    Form->setupUi(this);
    setObjectName("frmFirstUseWizard");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    Form->imgLogo->setPixmap(Picture("logo").pixmap(96, 96));
    Form->lblWelcomeTitle->setText(QStringLiteral("欢迎使用 %1").arg(AppTitle()));
    Form->lvwMailProgram->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("目标文件")});
    Form->lvwMailProgram->setColumnWidth(0, 150);
    SetUpAccountImportList(Form->lvwAccount);
    Form->lvwAddressSource->setHeaderLabels({QStringLiteral("来源"), QStringLiteral("邮件地址数")});
    Form->lvwAddressSource->setColumnWidth(0, 200);
    Form->btnCancel->setEnabled(!firstRun);
    connect(Form->btnNext, &QPushButton::clicked, this, &TfrmFirstUseWizard::btnNextClick);
    connect(Form->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    LearnPage = new TfraLearnMailPage;
    // Inserted at kLearnPage so that this page's stacked index matches the enum value btnNextClick
    // compares with.
    Form->pgsWizard->insertWidget(kLearnPage, LearnPage);
    // Disabling 下一步 for the learning moved the focus to 取消: give it back, or Enter cancels.
    connect(LearnPage, &TfraLearnMailPage::LearningDone, this, [this] {
        Form->btnNext->setEnabled(true);
        Form->btnNext->setFocus();
    });
    Form->pgsWizard->setCurrentIndex(kWelcomePage);
}

TfrmFirstUseWizard::~TfrmFirstUseWizard() = default;

void TfrmFirstUseWizard::done(int result)
{
    // done serves both accept and reject, so the filters file is rewritten whenever friends were
    // added, whether the wizard was closed or cancelled.
    if (FriendsImported()) {
        TBusyCursor busy;
        TFiltersFile().OrderedRewrite(true);
    }
    QDialog::done(result);
}

void TfrmFirstUseWizard::btnNextClick()
{
    const int page = Form->pgsWizard->currentIndex();
    if (page == kFinishPage) {
        accept();
        return;
    }
    // The learning page waits for its learning before the summary.
    if (page == kLearnPage && !LearnPage->Done() && LearnPage->Start()) {
        Form->btnNext->setEnabled(false);
        return;
    }
    DoPage(page);
    int next = page + 1;
    // Example: from kAccountPage (2), when PreparePage returns false for the address and learn
    // pages, next runs 3, 4, 5 and stops at kFinishPage, which PreparePage never prepares.
    while (next < kFinishPage && !PreparePage(next))
        ++next;
    // The finish page is filled last, after every page's work, so its counts are complete.
    if (next == kFinishPage) {
        PrepareFinish();
        Form->btnNext->setText(QStringLiteral("关闭(&C)"));
    }
    Form->pgsWizard->setCurrentIndex(next);
}

void TfrmFirstUseWizard::DoPage(int page)
{
    switch (page) {
    case kMailProgramPage:
        AddMailPrograms();
        break;
    case kAccountPage:
        AddAccounts();
        break;
    case kAddressPage:
        ImportAddresses();
        break;
    default:
        break;
    }
}

bool TfrmFirstUseWizard::PreparePage(int page)
{
    switch (page) {
    case kMailProgramPage:
        return PrepareMailPrograms();
    case kAccountPage:
        return PrepareAccounts();
    case kAddressPage:
        return PrepareAddresses();
    case kLearnPage:
        return LearnPage->Prepare();
    default:
        return true;
    }
}

bool TfrmFirstUseWizard::PrepareMailPrograms()
{
    TBusyCursor busy;
    Search = std::make_unique<TMailProgramSearch>();
    TProgramsFile programs;
    Search->Detect(programs);
    const std::string& mailto = Search->MailtoProgramPath();
    std::int32_t id;
    // The system's default that already is the program's default is not offered again.
    DefaultOffered = !mailto.empty() && !(programs.FindProgramByTarget(kMailProgramKind, mailto, id) &&
                                          id == programs.GetDefaultMailProgramId());
    Form->lvwMailProgram->clear();
    for (const TMailProgramCandidate& candidate : Search->Candidates()) {
        auto* item = new QTreeWidgetItem(Form->lvwMailProgram);
        item->setText(0, ToQString(candidate.Name));
        item->setText(1, PathToQString(candidate.Target));
        item->setCheckState(0, Qt::Checked);
    }
    Form->pnlMailProgram->setVisible(!Search->Candidates().empty());
    Form->pnlDefaultMailProgram->setVisible(DefaultOffered);
    Form->lblDefaultMailProgram->setText(ToQString(mailto));
    // False skips the page when there are neither candidates nor a default to offer.
    return !Search->Candidates().empty() || DefaultOffered;
}

void TfrmFirstUseWizard::AddMailPrograms()
{
    const bool setDefault = DefaultOffered && Form->chkSetAsDefaultMailProgram->isChecked();
    const std::string& mailto = Search->MailtoProgramPath();
    std::vector<bool> chosen;
    // The flags follow the rows, which were filled in Candidates order; a candidate whose target
    // is the mailto program is taken even when unchecked, so that it is in the file before it
    // becomes the default.
    for (int i = 0; i < Form->lvwMailProgram->topLevelItemCount(); ++i)
        chosen.push_back(Form->lvwMailProgram->topLevelItem(i)->checkState(0) == Qt::Checked ||
                         (setDefault && Search->Candidates()[i].Target == mailto));
    TBusyCursor busy;
    TProgramsFile programs;
    ProgramsAdded += Search->AddCandidates(programs, chosen);
    std::int32_t id;
    // Only a program that is in the file becomes the default; never "none".
    if (setDefault && programs.FindProgramByTarget(kMailProgramKind, mailto, id) && Search->SetDefault(programs))
        DefaultChanged = true;
    programs.Flush();
}

bool TfrmFirstUseWizard::PrepareAccounts()
{
    Found.clear();
    {
        TBusyCursor busy;
        // The accounts of the registry file, else those of Thunderbird.
        Importer = std::make_unique<TImportAccountsFromInternetAccount>();
        // PasswordsIncluded comes from the same call that produced Found.
        Importer->Collect(std::string(), Found, PasswordsIncluded);
        if (Found.empty()) {
            // Released before the second importer is made, since make_unique would build the new
            // one while the old one still exists.
            Importer.reset();
            Importer = std::make_unique<TImportAccountsFromThunderbird>();
            Importer->Collect(std::string(), Found, PasswordsIncluded);
        }
    }
    if (Found.empty()) {
        // The importer holds the accounts file, which the add-account dialog writes.
        Importer.reset();
        // The add-account dialog is offered only when the accounts file has no record; the page is
        // skipped either way.
        if (TAccountsFile().ReadRecordCount() == 0)
            AddAccountLoop();
        return false;
    }
    FillAccountImportList(Form->lvwAccount, Found);
    // With passwords imported there is nothing to set later, so the hint and the check box are
    // hidden.
    Form->lblAccountPasswordHint->setVisible(!PasswordsIncluded);
    Form->chkSetAccountPasswordNow->setVisible(!PasswordsIncluded);
    return true;
}

void TfrmFirstUseWizard::AddAccounts()
{
    std::vector<std::int32_t> added = AddCheckedAccounts(Form->lvwAccount, *Importer, Found);
    // Released before the password and add-account dialogs open.
    Importer.reset();
    // Accounts collects Ids from the import and from AddAccountLoop, for AddedAccounts and the
    // summary.
    Accounts.insert(Accounts.end(), added.begin(), added.end());
    if (!PasswordsIncluded && Form->chkSetAccountPasswordNow->isChecked())
        SetAccountPasswords(this, added);
    if (Form->chkAddAccountNow->isChecked())
        AddAccountLoop();
}

void TfrmFirstUseWizard::AddAccountLoop()
{
    // Runs at least once; each round is a modal add-account dialog, and the user's Yes repeats it.
    do {
        TfrmAddAccount dialog(this);
        dialog.exec();
        // A negative Id means the dialog added no account.
        if (dialog.AccountId() >= 0)
            Accounts.push_back(dialog.AccountId());
        if (dialog.ProgramsChanged())
            DialogChangedPrograms = true;
    } while (QMessageBox::question(this, QStringLiteral("询问"), QStringLiteral("继续添加帐户吗？"),
                                   QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes);
}

bool TfrmFirstUseWizard::PrepareAddresses()
{
    int count = 0;
    {
        TBusyCursor busy;
        // With false, the count only fills the list and decides whether the page is shown;
        // FriendsAdded grows only from the call with true in ImportAddresses.
        count = TImportAddressesFromOutlookExpress().Import(std::string(), false);
    }
    // No addresses found here, so the friends wizard opens at once and the page is skipped.
    if (count <= 0) {
        ImportOtherAddresses();
        return false;
    }
    Form->lvwAddressSource->clear();
    auto* item = new QTreeWidgetItem(Form->lvwAddressSource);
    item->setText(0, QStringLiteral("Outlook Express"));
    item->setText(1, QString::number(count));
    return true;
}

void TfrmFirstUseWizard::ImportAddresses()
{
    if (Form->chkAutoImportAddress->isChecked()) {
        TBusyCursor busy;
        const int count = TImportAddressesFromOutlookExpress().Import(std::string(), true);
        // A zero or negative count leaves FriendsAdded unchanged.
        if (count > 0)
            FriendsAdded += count;
    }
    if (Form->chkImportOtherAddressNow->isChecked())
        ImportOtherAddresses();
}

void TfrmFirstUseWizard::ImportOtherAddresses()
{
    TfrmImportFriendsWizard wizard(this);
    wizard.exec();
    // The friends wizard's total is added whether that wizard was closed or cancelled.
    FriendsAdded += wizard.Added();
}

void TfrmFirstUseWizard::PrepareFinish()
{
    QStringList done;
    // Only nonzero results get a line; example: 2 programs, no account and 5 friends give two
    // bullet lines.
    if (ProgramsAdded > 0)
        done << QStringLiteral("    • 登记了 %1 个邮件处理程序；").arg(ProgramsAdded);
    if (!Accounts.empty())
        done << QStringLiteral("    • 添加了 %1 个邮件帐户；").arg(Accounts.size());
    if (FriendsAdded > 0)
        done << QStringLiteral("    • 导入了 %1 个朋友邮件地址。").arg(FriendsAdded);
    QString text = done.isEmpty() ? QStringLiteral("这次没有做任何更改。")
                                  : QStringLiteral("这个向导已经为您：\n") + done.join('\n');
    // The accounts file is read again rather than Accounts, so the reminder is left out when any
    // account exists, whether added now or earlier.
    if (TAccountsFile().ReadRecordCount() == 0)
        text += QStringLiteral("\n\n您还没有添加邮件帐户。请从“帐户”菜单选择“添加邮件帐户”，本软件才能为您检查邮件。");
    text += QStringLiteral("\n\n以后您可以随时从“帮助”菜单的“导入向导”再次运行这个向导。单击“关闭”开始使用 %1。")
                .arg(AppTitle());
    Form->lblFinish->setText(text);
}
