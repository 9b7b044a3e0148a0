// Chinese in the standard elements: the program's application object loads Qt's own
// translations, so standard buttons and edit menus do not speak English, and every file
// dialog names its file types in Chinese.
#include "ui/accounts/account_events_info_frame.h"
#include "ui/accounts/account_mail_program_info_frame.h"
#include "ui/import/import_accounts_wizard.h"
#include "ui/import/import_friends_wizard.h"
#include "ui/main/quorvix_application.h"
#include "ui/programs/add_edit_mail_program_dialog.h"

#include "support/temp_home.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// True when any code unit lies in the CJK Unified Ideographs block 0x4E00 to 0x9FFF; one such
// character is enough.
bool HasChinese(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    return false;
}

// Clicks the button and cancels the file dialog it opens; the dialog's type filters.
QStringList FiltersOfFileDialog(QWidget* window, const char* button)
{
    // The click blocks inside the dialog's exec, so a repeating 20 ms timer started before it
    // finds the file dialog, copies its name filters and rejects it. If no file dialog opens, the
    // list comes back empty.
    QStringList filters;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            filters = dialog->nameFilters();
            dialog->reject();
        }
    });
    closer.start(20);
    Child<QPushButton>(window, button)->click();
    return filters;
}

} // namespace

class TTranslationsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void MessageBoxButtonsAreChinese()
    {
        const struct {
            QMessageBox::StandardButton button;
            const char* english;
        } cases[] = {
            {QMessageBox::Yes, "&Yes"},
            {QMessageBox::No, "&No"},
            {QMessageBox::Ok, "&OK"},
            {QMessageBox::Cancel, "&Cancel"},
        };
        QMessageBox box(QMessageBox::Question, QStringLiteral("询问"), QStringLiteral("？"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
        for (const auto& c : cases) {
            const QString text = box.button(c.button)->text();
            // Each standard button must differ from its English text and contain Chinese, so a
            // missing translation fails in either way.
            QVERIFY2(text != QLatin1String(c.english) && HasChinese(text), qPrintable(text));
        }
    }

    void EditMenuIsChinese()
    {
        QLineEdit edit(QStringLiteral("text"));
        // The menu returned by createStandardContextMenu is owned here; separators are skipped,
        // and shown > 0 keeps an empty menu from passing.
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        int shown = 0;
        for (const QAction* action : menu->actions())
            if (!action->isSeparator()) {
                QVERIFY2(HasChinese(action->text()), qPrintable(action->text()));
                ++shown;
            }
        QVERIFY(shown > 0);
    }

    void FileTypesAreChinese()
    {
        // The windows below read and write under a temporary home that lives for the whole test.
        TTempHome home;
        const QString all = QStringLiteral("所有文件 (*)");
        TfraAccountMailProgramInfo mailProgram;
        TfrmAddEditMailProgram program(nullptr, -1);
        TfraAccountEventsInfo events;
        TfrmImportFriendsWizard friends;
        TfrmImportAccountsWizard accounts;
        const struct {
            QWidget* window;
            const char* option;
            const char* button;
            QStringList filters;
        } cases[] = {
            // Programs here have no name extension: every file is shown.
            {&mailProgram, nullptr, "btnMailProgramBrowse", {all}},
            {&program, nullptr, "btnBrowse", {all}},
            {&events, nullptr, "btnSoundFileBrowse", {QStringLiteral("声音文件 (*.wav *.WAV)"), all}},
            {&friends, "optWab", "btnNext", {QStringLiteral("通讯簿文件 (*.wab)"), all}},
            {&friends, "optCsv", "btnNext", {QStringLiteral("CSV 文件 (*.csv)"), all}},
            {&friends, "optTxt", "btnNext", {QStringLiteral("文本文件 (*.txt)"), all}},
            {&friends, "optVcard", "btnNext", {QStringLiteral("vCard 文件 (*.vcf)"), all}},
            {&accounts, "optRegistryFile", "btnNext", {QStringLiteral("注册表文件 (*.reg)"), all}},
        };
        // The same wizard serves four cases; checking a different option before each click changes
        // which file types its dialog offers.
        for (const auto& c : cases) {
            if (c.option)
                Child<QRadioButton>(c.window, c.option)->setChecked(true);
            // The lists are compared in order, so the type's own filter must come before the
            // all-files entry.
            QCOMPARE(FiltersOfFileDialog(c.window, c.button), c.filters);
        }
    }
};

int main(int argc, char** argv)
{
    // main replaces QTEST_MAIN so that the program's own application class, which loads Qt's
    // translations, is the one the tests run under.
    TQuorvixApplication app(argc, argv);
    TTranslationsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "translations_test.moc"
