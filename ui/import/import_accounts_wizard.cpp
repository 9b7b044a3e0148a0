/*
 * Runs the three-page account import wizard. The source page picks a .reg file or a Thunderbird
 * folder and collects accounts into Found, the select page shows them through the shared list
 * helpers, and the finish page adds the checked ones. The importer made on the source page stays
 * alive until Finish, since AddCheckedAccounts needs it; going back and then forward again
 * collects anew.
 */
#include "ui/import/import_accounts_wizard.h"

#include "import/import_accounts_from_internet_account.h"
#include "import/import_accounts_from_thunderbird.h"
#include "ui/common/busy_cursor.h"
#include "ui/common/file_filters.h"
#include "ui/common/pictures.h"
#include "ui/common/qt_text.h"
#include "ui/import/account_import_list.h"
#include "ui_import_accounts_wizard.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

enum { kSourcePage, kSelectPage, kFinishPage };

} // namespace

TfrmImportAccountsWizard::TfrmImportAccountsWizard(QWidget* parent)
    : QDialog(parent), Form(std::make_unique<Ui::TfrmImportAccountsWizard>())
{
    Form->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    Form->imgLogo->setPixmap(Picture("logo").pixmap(48, 48));
    SetUpAccountImportList(Form->lvwAccount);
    connect(Form->btnNext, &QPushButton::clicked, this, &TfrmImportAccountsWizard::btnNextClick);
    connect(Form->btnPrevious, &QPushButton::clicked, this,
            [this] { ShowPage(Form->pgsWizard->currentIndex() - 1); });
    connect(Form->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    ShowPage(kSourcePage);
}

TfrmImportAccountsWizard::~TfrmImportAccountsWizard() = default;

void TfrmImportAccountsWizard::ShowPage(int page)
{
    Form->pgsWizard->setCurrentIndex(page);
    Form->btnPrevious->setEnabled(page > kSourcePage);
    Form->btnNext->setText(MessageText(page == kFinishPage ? 1003 : 1002));
    // PasswordsIncluded stays false until a collection sets it, so the hint shows at first.
    Form->lblPasswordHint->setVisible(!PasswordsIncluded);
    Form->chkSetPasswordNow->setVisible(!PasswordsIncluded);
}

bool TfrmImportAccountsWizard::CollectAccounts()
{
    std::string source;
    if (Form->optRegistryFile->isChecked()) {
        const QString file =
            QFileDialog::getOpenFileName(this, QString(), QString(),
                                         FileFilters({{QStringLiteral("注册表文件"), QStringLiteral("*.reg")}}));
        // A cancelled file dialog keeps the wizard on the source page.
        if (file.isEmpty())
            return false;
        source = PathFromQString(file);
    } else if (Form->optThunderbird->isChecked()) {
        const QString folder = QFileDialog::getExistingDirectory(
            this, QStringLiteral("Thunderbird 配置文件夹（包含 profiles.ini）"), QDir::homePath() + "/.thunderbird");
        if (folder.isEmpty())
            return false;
        source = PathFromQString(folder);
    }
    // The importer holds the accounts file: one at a time.
    Importer.reset();
    if (Form->optThunderbird->isChecked())
        Importer = std::make_unique<TImportAccountsFromThunderbird>();
    else
        Importer = std::make_unique<TImportAccountsFromInternetAccount>();
    TBusyCursor busy;
    Found.clear();
    // Collect refills Found and PasswordsIncluded; source is left empty when neither option is
    // checked.
    Importer->Collect(source, Found, PasswordsIncluded);
    // Nothing found keeps the source page; the next attempt replaces this importer.
    if (Found.empty()) {
        QMessageBox::warning(this, AppTitle(), QStringLiteral("没有找到需要导入的邮件帐户！"));
        return false;
    }
    FillAccountImportList(Form->lvwAccount, Found);
    return true;
}

void TfrmImportAccountsWizard::btnNextClick()
{
    switch (Form->pgsWizard->currentIndex()) {
    case kSourcePage:
        if (CollectAccounts())
            ShowPage(kSelectPage);
        break;
    case kSelectPage:
        // At least one row must be checked before the finish page is shown.
        if (AnyAccountChecked(Form->lvwAccount))
            ShowPage(kFinishPage);
        else
            QMessageBox::warning(this, AppTitle(), QStringLiteral("请选择一个您将要导入本软件的邮件帐户。"));
        break;
    default:
        Finish();
    }
}

void TfrmImportAccountsWizard::Finish()
{
    Added = AddCheckedAccounts(Form->lvwAccount, *Importer, Found);
    // The importer is released before the properties dialogs open.
    Importer.reset();
    if (!PasswordsIncluded && Form->chkSetPasswordNow->isChecked())
        SetAccountPasswords(this, Added);
    accept();
}
