/*
 * Fills the about dialog once, in its constructor. The program name, version and a fixed release
 * date come from the app info. The home page and support address come from the settings and are
 * shown as clickable links, and a row is hidden when its address is empty. The rules date shown is
 * the later of two dates: the one derived from the rules file's version and the rule module's own
 * date.
 */
#include "ui/main/about_box.h"
#include "ui_about_box.h"

#include "app/app_info.h"
#include "app/global_names.h"
#include "app/settings.h"
#include "app/utilities.h"
#include "filtering/filters_dll_proxy.h"
#include "filtering/filters_file.h"
#include "platform/shell_open.h"
#include "ui/common/date_text.h"
#include "ui/common/pictures.h"
#include "ui/common/qt_text.h"

#include <QDate>

namespace {

// Splits the TDateTime into year, month and day and hands them to DateText as a QDate, so the
// dialog formats dates with the same helper as the rest of the UI.
QString ShortDate(TDateTime date)
{
    int year, month, day;
    DecodeDate(date, year, month, day);
    return DateText(QDate(year, month, day));
}

QString Link(const std::string& target, const std::string& text)
{
    // Both the target and the text are HTML-escaped before they go into the anchor, so an address
    // containing quotes or angle brackets cannot break the label's markup.
    return QStringLiteral("<a href=\"%1\" style=\"color: blue\">%2</a>")
        .arg(ToQString(target).toHtmlEscaped(), ToQString(text).toHtmlEscaped());
}

} // namespace

TDateTime LatestFiltersDate(TDateTime filtersDate, TDateTime moduleDate)
{
    // Compares the two dates by value with std::max, which returns the first argument when both
    // are equal.
    return std::max(filtersDate, moduleDate);
}

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent), Form(std::make_unique<Ui::frmAbout>())
{
    Form->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(QStringLiteral("关于 ") + AppTitle());
    Form->imgLogo->setPixmap(Picture("logo").pixmap(96, 96));
    Form->lblProductName->setText(AppTitle());
    const TAppInfo& info = AppInfo();
    Form->lblVersion->setText(ToQString(VersionText(info.VersionMajor, info.VersionMinor, info.VersionRelease)));
    TDateTime released = 0;
    TryEncodeDate(2004, 3, 26, released);
    Form->lblReleaseDate->setText(ShortDate(released));

    TSettings settings;
    const std::string homePage = settings.HomePageURL();
    const std::string support = settings.SupportAddress();
    Form->lblWebsite->setText(Link(homePage, homePage));
    Form->lblEmail->setText(Link("mailto:" + support, support));
    // Without an address its line says nothing: it is left out.
    for (QLabel* label : {Form->lblWebsiteTitle, Form->lblWebsite})
        label->setVisible(!homePage.empty());
    for (QLabel* label : {Form->lblEmailTitle, Form->lblEmail})
        label->setVisible(!support.empty());
    for (QLabel* label : {Form->lblWebsite, Form->lblEmail}) {
        label->setCursor(Qt::PointingHandCursor);
        // A click reaches ShellOpen through linkActivated, so both the web address and the mailto:
        // target go to the platform's own handler.
        connect(label, &QLabel::linkActivated, this, [](const QString& target) { ShellOpen(target.toStdString()); });
    }

    std::uint32_t version = 0;
    const TDateTime filtersDate =
        PeekFiltersVersion(FiltersFilePath(), version) ? FiltersDateOfVersion(version) : kEmptyDate;
    const TDateTime latest = LatestFiltersDate(filtersDate, TFiltersDllProxy::Instance().ModuleDate());
    // When the result is still the empty date, the label shows the text of message 1362 instead of
    // a date.
    Form->lblLatestFiltersDate->setText(latest == kEmptyDate ? MessageText(1362) : ShortDate(latest));
    connect(Form->btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

TfrmAbout::~TfrmAbout() = default;
