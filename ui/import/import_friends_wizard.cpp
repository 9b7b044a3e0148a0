/*
 * Builds the friends import dialog in code: a stacked widget with a source page of radio buttons
 * at index 0 and a result page at index 1, plus Back, Next and Cancel buttons. Forward on the
 * source page creates the importer for the checked option, asks for a file when that importer
 * needs one, runs the import and shows the result page. Forward on the result page accepts. Back
 * returns to the source page, so several imports can run in one dialog, each adding to AddedCount.
 */
#include "ui/import/import_friends_wizard.h"

#include "app/string_table.h"
#include "import/import_addresses_from_backup_file.h"
#include "import/import_addresses_from_csv_file.h"
#include "import/import_addresses_from_outlook_express.h"
#include "import/import_addresses_from_txt_file.h"
#include "import/import_addresses_from_vcard.h"
#include "import/import_addresses_from_wab_file.h"
#include "ui/common/busy_cursor.h"
#include "ui/common/file_filters.h"
#include "ui/common/pictures.h"
#include "ui/common/qt_text.h"

#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

TfrmImportFriendsWizard::TfrmImportFriendsWizard(QWidget* parent) : QDialog(parent)
{
    setObjectName("frmImportFriendsWizard");
    setWindowTitle(QStringLiteral("导入朋友邮件地址"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    auto* logo = new QLabel(this);
    logo->setPixmap(Picture("logo").pixmap(96, 96));
    logo->setAlignment(Qt::AlignTop);
    body->addWidget(logo);
    Pages = new QStackedWidget(this);
    body->addWidget(Pages, 1);
    layout->addLayout(body);

    auto* source = new QWidget(Pages);
    auto* sourceLayout = new QVBoxLayout(source);
    sourceLayout->addWidget(new QLabel(QStringLiteral("请选择朋友邮件地址的来源："), source));
    // The lambda captures source and sourceLayout by reference and is used only within the
    // constructor; buttons stack in the order they are made.
    auto option = [&](const char* name, const char* text) {
        auto* button = new QRadioButton(QString::fromUtf8(text), source);
        button->setObjectName(name);
        sourceLayout->addWidget(button);
        return button;
    };
    optOutlookExpress = option("optOutlookExpress", "&Outlook Express");
    optWab = option("optWab", "通讯簿文件(&wab file)");
    optCsv = option("optCsv", "逗号分隔文件(c&sv file)");
    optTxt = option("optTxt", "文本文件(&txt file)");
    optVcard = option("optVcard", "vCard 文件(&vcf file)");
    optBackupFile = option("optBackupFile", "备份的朋友邮件地址文件(&friends.bak)");
    // Outlook Express is checked at the start, so one option is always checked; the else branch in
    // Forward serves it.
    optOutlookExpress->setChecked(true);
    sourceLayout->addStretch();
    Pages->addWidget(source);

    auto* finish = new QWidget(Pages);
    auto* finishLayout = new QVBoxLayout(finish);
    lblResult = new QLabel(finish);
    lblResult->setObjectName("lblResult");
    lblResult->setWordWrap(true);
    finishLayout->addWidget(lblResult);
    finishLayout->addStretch();
    // Added second, so the result page is index 1, as ShowPage and Forward expect.
    Pages->addWidget(finish);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    auto* buttons = new QHBoxLayout;
    btnBack = new QPushButton(QStringLiteral("< 上一步(&B)"), this);
    btnBack->setObjectName("btnBack");
    btnNext = new QPushButton(this);
    btnNext->setObjectName("btnNext");
    btnNext->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName("btnCancel");
    buttons->addStretch();
    buttons->addWidget(btnBack);
    buttons->addWidget(btnNext);
    buttons->addSpacing(8);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnBack, &QPushButton::clicked, this, &TfrmImportFriendsWizard::Back);
    connect(btnNext, &QPushButton::clicked, this, &TfrmImportFriendsWizard::Forward);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumSize(460, 300);
    ShowPage(0);
}

TfrmImportFriendsWizard::~TfrmImportFriendsWizard() = default;

void TfrmImportFriendsWizard::ShowPage(int page)
{
    Pages->setCurrentIndex(page);
    // Back is enabled only on the result page and Cancel only on the source page.
    btnBack->setEnabled(page == 1);
    btnNext->setText(page == 0 ? MessageText(1002) : QStringLiteral("关闭(&C)"));
    btnCancel->setEnabled(page == 0);
}

void TfrmImportFriendsWizard::Back()
{
    ShowPage(0);
}

void TfrmImportFriendsWizard::Forward()
{
    if (Pages->currentIndex() == 1) {
        accept();
        return;
    }
    QString filter;
    Importer.reset();
    // The importer holds the filters file open: the earlier one goes first.
    if (optWab->isChecked()) {
        Importer = std::make_unique<TImportAddressesFromWABFile>();
        filter = FileFilters({{QStringLiteral("通讯簿文件"), QStringLiteral("*.wab")}});
    } else if (optCsv->isChecked()) {
        Importer = std::make_unique<TImportAddressesFromCSVFile>();
        filter = FileFilters({{QStringLiteral("CSV 文件"), QStringLiteral("*.csv")}});
    } else if (optTxt->isChecked()) {
        Importer = std::make_unique<TImportAddressesFromTXTFile>();
        filter = FileFilters({{QStringLiteral("文本文件"), QStringLiteral("*.txt")}});
    } else if (optVcard->isChecked()) {
        Importer = std::make_unique<TImportAddressesFromVCard>();
        filter = FileFilters({{QStringLiteral("vCard 文件"), QStringLiteral("*.vcf")}});
    } else if (optBackupFile->isChecked()) {
        // The backup file gets no filter, so filter stays empty.
        Importer = std::make_unique<TImportAddressesFromBackupFile>();
    } else {
        Importer = std::make_unique<TImportAddressesFromOutlookExpress>();
    }
    QString file;
    // An importer that needs no file is called with an empty name.
    if (Importer->NeedsFile()) {
        file = QFileDialog::getOpenFileName(this, windowTitle(), QString(), filter, nullptr,
                                            QFileDialog::ReadOnly | QFileDialog::DontUseNativeDialog);
        // Cancelling the file dialog keeps the wizard on the source page.
        if (file.isEmpty())
            return;
    }
    int count = 0;
    {
        TBusyCursor busy;
        // QFile::encodeName converts the chosen path to the local 8-bit encoding for the importer.
        count = Importer->Import(QFile::encodeName(file).toStdString(), true);
    }
    // Released at once, before the result is shown.
    Importer.reset();
    // Example: an import of 3, then Back and an import of 4, makes Added() return 7; a zero or
    // negative count adds nothing.
    if (count > 0)
        AddedCount += count;
    // The message comes from the named texts, with the count filled in as a string.
    lblResult->setText(count > 0 ? ToQString(FormatText(LoadNamedText("ImportFriendsAdded"), {std::to_string(count)}))
                                 : NamedText("ImportNoFriendsFound"));
    ShowPage(1);
}
