// The mail-program and web-page dialogs refuse duplicates and missing targets in their
// order, the web-page list refuses a duplicate name typed in place, and the main
// window's run menu and default-program command start what the programs file holds.
#include "storage/programs_file.h"
#include "ui/common/qt_text.h"
#include "ui/main/main_actions.h"
#include "ui/main/main_window.h"
#include "ui/programs/add_edit_mail_program_dialog.h"
#include "ui/programs/add_edit_webpage_dialog.h"
#include "ui/programs/webpage_manager_dialog.h"

#include "support/modal_answerer.h"
#include "support/temp_home.h"
#include "support/widget_helpers.h"

#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include <filesystem>
#include <functional>
#include <memory>

namespace {

// The answerer is armed before the click because the click may open the box. Wait is called only
// if the box has not already been answered by the time click() returns.
QString Click(QPushButton* button)
{
    QString text;
    TModalAnswerer answer(PressMessageBoxButton(QMessageBox::Ok, &text), 3000);
    button->click();
    if (!answer.Answered())
        answer.Wait();
    return text;
}

// A failed write stops the whole test program through qFatal. The returned Id is the one
// AddProgram set on the record.
std::int32_t AddEntry(std::uint8_t kind, const std::string& name, const std::string& target)
{
    TProgramRecord entry;
    entry.Kind = kind;
    entry.Name = name;
    entry.Target = target;
    if (!TProgramsFile().AddProgram(entry))
        qFatal("cannot add %s", name.c_str());
    return entry.Id;
}

// An executable that leaves a mark file when started.
std::string StandInProgram(const std::string& folder, const std::string& mark)
{
    // The folder is joined without a separator, so it must already end in one. owner_all makes the
    // script executable, and the touched mark file is how the tests see that it ran.
    const std::string path = folder + "mailer";
    WriteFileBytes(path, "#!/bin/sh\ntouch '" + mark + "'\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

} // namespace

class TProgramsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Home = std::make_unique<TTempHome>(); }
    void cleanup() { Home.reset(); }

    void MailProgramRefusalsInOrder();
    void WebpageRefusalsAndRenameInPlace();
    void RunMenuAndDefaultProgram();

private:
    std::unique_ptr<TTempHome> Home;
};

void TProgramsTest::MailProgramRefusalsInOrder()
{
    // This program exists only to be a taken target for the duplicate check. Its mark file is
    // never looked at.
    const std::string existing = StandInProgram(Home->Folder(), Home->Folder() + "unused");
    AddEntry(kMailProgramKind, "Mailer", existing);
    TfrmAddEditMailProgram dialog(nullptr, -1);
    dialog.show();
    auto* name = Child<QLineEdit>(&dialog, "edtName");
    auto* target = Child<QLineEdit>(&dialog, "edtTarget");
    // The refusals come in this order: blank name (1033), then "mailer" against "Mailer" (1032, so
    // case is ignored), then blank target (1034), then a target already in use (1035), then a
    // missing file (1036). The dialog stays open after each one.
    const struct {
        QString name, target, message;
    } steps[] = {
        {"  ", "", MessageText(1033)},
        {"mailer", "", MessageText(1032, {"mailer"})},
        {"Other", " ", MessageText(1034)},
        {"Other", QString::fromStdString(existing), MessageText(1035, {QString::fromStdString(existing)})},
        {"Other", "/no/such/mailer", MessageText(1036, {"/no/such/mailer"})},
    };
    for (const auto& step : steps) {
        name->setText(step.name);
        target->setText(step.target);
        QCOMPARE(Click(Child<QPushButton>(&dialog, "btnOK")), step.message);
        QVERIFY(dialog.isVisible());
    }
    // Leaving the target box names the entry after the target's folder.
    name->clear();
    target->setText(QString::fromStdString(Home->Folder() + "Data"));
    target->setFocus();
    // editingFinished is invoked directly so the dialog reacts as if the box lost focus. The start
    // position becomes the home folder with its trailing separator dropped.
    QMetaObject::invokeMethod(target, "editingFinished");
    QVERIFY(!name->text().isEmpty());
    QCOMPARE(Child<QLineEdit>(&dialog, "edtStartPosition")->text(),
             QString::fromStdString(Home->Folder()).chopped(1));
}

void TProgramsTest::WebpageRefusalsAndRenameInPlace()
{
    AddEntry(kWebpageKind, "Webmail", "https://mail.example.com/");
    const std::int32_t second = AddEntry(kWebpageKind, "News", "https://news.example.com/");
    {
        TfrmAddEditWebpage dialog(nullptr, second);
        dialog.show();
        Child<QLineEdit>(&dialog, "edtURL")->setText("https://mail.example.com/");
        // Only the URL clashes here, so message 1044 is raised.
        QCOMPARE(Click(Child<QPushButton>(&dialog, "btnOK")), MessageText(1044, {"https://mail.example.com/"}));
        Child<QLineEdit>(&dialog, "edtName")->setText("WEBMAIL");
        // The URL still clashes, yet the name message 1041 is raised, so the name is checked
        // before the URL. "WEBMAIL" clashes with "Webmail" regardless of case.
        QCOMPARE(Click(Child<QPushButton>(&dialog, "btnOK")), MessageText(1041, {"WEBMAIL"}));
    }
    TfrmWebpageManager manager(nullptr);
    manager.show();
    auto* list = Child<QTreeWidget>(&manager, "lvwWebpage");
    QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("News"));
    QString warning;
    {
        // The answerer must exist before setText, because editing the item's text is what raises
        // the warning.
        TModalAnswerer answer(PressMessageBoxButton(QMessageBox::Ok, &warning), 3000);
        list->topLevelItem(0)->setText(0, "webmail");
        QVERIFY(answer.Answered() || answer.Wait());
    }
    QCOMPARE(warning, MessageText(1041, {"webmail"}));
    // After the refused rename, the item's text is back to "News".
    QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("News"));
    list->topLevelItem(0)->setText(0, "Daily");
    QVERIFY(manager.Changed());
    TProgramRecord entry;
    QVERIFY(TProgramsFile().FindById(entry, second));
    // The rename to "Daily" is already in the programs file by the time FindById reads it.
    QCOMPARE(entry.Name, std::string("Daily"));
}

void TProgramsTest::RunMenuAndDefaultProgram()
{
    const std::string mark = Home->Folder() + "started";
    TfrmMain window;
    QString info;
    {
        TModalAnswerer answer(PressMessageBoxButton(QMessageBox::Ok, &info), 3000);
        window.Actions().ToolsRunDefaultMailProgram->trigger();
        QVERIFY(answer.Answered() || answer.Wait());
    }
    // With no programs, the default-program command raises message 1253, and the run menu is
    // disabled.
    QCOMPARE(info, MessageText(1253));
    QVERIFY(!window.Actions().ToolsRunMenu->isEnabled());

    // Added through the manager's dialog, the program shows in the run menu.
    TModalAnswerer add([&](QWidget* manager) {
        TModalAnswerer fill([&](QWidget* dialog) {
            Child<QLineEdit>(dialog, "edtTarget")->setText(QString::fromStdString(StandInProgram(Home->Folder(), mark)));
            Child<QLineEdit>(dialog, "edtName")->setText("Stand-in");
            Child<QPushButton>(dialog, "btnOK")->click();
        });
        Child<QPushButton>(manager, "btnAdd")->click();
        QVERIFY(fill.Answered() || fill.Wait());
        Child<QPushButton>(manager, "btnSetDefault")->click();
        Child<QPushButton>(manager, "btnClose")->click();
    });
    window.Actions().ToolsMailProgramManager->trigger();
    QVERIFY(add.Wait());
    const QList<QAction*> items = window.Actions().ToolsRunMenu->actions();
    QCOMPARE(items.size(), 1);
    QCOMPARE(items[0]->text(), QStringLiteral("Stand-in"));
    items[0]->trigger();
    // qWaitFor polls for up to 10 seconds until the script's mark file appears.
    QVERIFY(QTest::qWaitFor([&] { return std::filesystem::exists(mark); }, 10000));
    // The mark is removed so that the next check proves the default-program command started the
    // script again.
    std::filesystem::remove(mark);
    window.Actions().ToolsRunDefaultMailProgram->trigger();
    QVERIFY(QTest::qWaitFor([&] { return std::filesystem::exists(mark); }, 10000));
}

QTEST_MAIN(TProgramsTest)
#include "programs_test.moc"
