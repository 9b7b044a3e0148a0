/*
 * Shows what a downloaded update information file says about a newer program: its version and
 * release date beside the running version, its release notes, and its download and news addresses.
 * The addresses appear both as raw text and as links. An address becomes a link only when
 * IsWebAddress accepts it, and it is checked again when the link is clicked.
 */
#include "ui/updates/new_version_dialog.h"
#include "ui_new_version_dialog.h"

#include "app/app_info.h"
#include "app/utilities.h"
#include "platform/shell_open.h"
#include "ui/common/date_text.h"
#include "ui/common/qt_text.h"
#include "updates/update_info_files.h"

#include <QDate>
#include <QUrl>

namespace {

// The update information file is not signed: what it names is opened only when it is a
// web page, never a local path or a program.
bool IsWebAddress(const QString& text)
{
    // Strict parsing rejects malformed text. Only http or https with a non-empty host passes, so
    // local paths, bare names and an http address without a host all fail.
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        && !url.host().isEmpty();
}

// A link for a web address; the bare text for anything else.
QString Link(const std::string& target, const QString& text)
{
    // The address is trimmed before the check, so surrounding spaces do not spoil it. Both the
    // address and the label are escaped for the HTML label.
    const QString address = ToQString(target).trimmed();
    if (!IsWebAddress(address))
        return text.toHtmlEscaped();
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(address.toHtmlEscaped(), text.toHtmlEscaped());
}

} // namespace

TfrmHasNewVersionPrompt::TfrmHasNewVersionPrompt(const TSoftUpdatesInfoFile& info, QWidget* parent)
    : QDialog(parent), Form(std::make_unique<Ui::frmHasNewVersionPrompt>())
{
    Form->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    const TProgramVersion latest = info.LatestSoftVersion();
    Form->lblLatestVersion->setText(ToQString(VersionText(latest.Major, latest.Minor, latest.Release)));
    int year, month, day;
    // DecodeDate splits the stored release date into its parts for QDate.
    DecodeDate(info.ReleaseDate(), year, month, day);
    Form->lblReleaseDate->setText(DateText(QDate(year, month, day)));
    const TAppInfo& app = AppInfo();
    Form->lblCurrentVersion->setText(ToQString(VersionText(app.VersionMajor, app.VersionMinor, app.VersionRelease)));
    Form->mmReleaseNotes->setPlainText(ToQString(info.ReleaseNotes()));
    // The raw addresses are shown as text as well, so they can be read or copied even when no link
    // was made.
    Form->edtFileURL->setText(ToQString(info.FileURL()));
    Form->edtNewsURL->setText(ToQString(info.NewsURL()));
    Form->lblDownload->setText(Link(info.FileURL(), QStringLiteral("单击此处下载软件最新版本...")));
    Form->lblNews->setText(Link(info.NewsURL(), QStringLiteral("单击此处获得有关软件升级的更多信息...")));
    for (QLabel* label : {Form->lblDownload, Form->lblNews}) {
        label->setCursor(Qt::PointingHandCursor);
        // The clicked target is checked again and opened in its fully encoded form.
        connect(label, &QLabel::linkActivated, this, [](const QString& target) {
            if (IsWebAddress(target))
                ShellOpen(QUrl(target).toString(QUrl::FullyEncoded).toStdString());
        });
    }
    connect(Form->btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

TfrmHasNewVersionPrompt::~TfrmHasNewVersionPrompt() = default;
