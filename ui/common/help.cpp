/*
 * Maps help topics to a page and anchor of the guide and opens them in the desktop's browser. Each
 * open first copies the shipped pages under help/ into Help/ beside the application's folder,
 * writing only pages whose bytes differ or cannot be read. It then builds a local file URL, with
 * the anchor as its fragment. A topic missing from the table opens the contents page.
 */
#include "ui/common/help.h"

#include "app/app_info.h"
#include "app/shipped_resource.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QUrl>

#include <string>
#include <string_view>

namespace {

// The resource prefix of the shipped pages; it is cut off each resource name to give the file's
// name in Help/.
constexpr std::string_view kShippedFolder = "help/";
const char kContentsPage[] = "index.html";

// Where each topic that a window opens lives in the guide.
struct THelpTopic {
    int Topic;
    const char* Page;
    const char* Anchor;
};

// Searched in order by ShowHelpTopic; an empty anchor opens the page at its top.
const THelpTopic kTopics[] = {
    {27, "faq.html", ""},
    {1000, "getting-started.html", ""},
    {1001, "passwords.html", "change-password"},
    {1002, "accounts.html", "account-properties"},
    {1003, "accounts.html", "account-manager"},
    {1004, "rules.html", "add-rule-wizard"},
    {1007, "filters.html", ""},
    {1008, "rules.html", "sender-rule"},
    {1009, "rules.html", "subject-rule"},
    {1010, "rules.html", "message-text-rule"},
    {1011, "rules.html", "header-rule"},
    {1012, "friends.html", ""},
    {1013, "friends.html", "friend"},
    {1014, "accounts.html", "default-properties"},
    {1015, "options.html", ""},
    {1016, "rules.html", "complaint-template"},
    {1017, "programs.html", "mail-program-manager"},
    {1018, "programs.html", "mail-program"},
    {1019, "programs.html", "web-page-manager"},
    {1020, "programs.html", "web-page"},
    {1021, "updates.html", "rules"},
    {1022, "messages.html", "send-complaint"},
    {1023, "messages.html", "forward"},
    {1024, "messages.html", "retrieve"},
    {1026, "filters.html", "find"},
};

// Writes the shipped pages into the home; returns the guide's folder.
QString InstallGuide()
{
    QString folder = QFile::decodeName(AppInfo().Folder.c_str()) + QStringLiteral("Help/");
    // mkpath also makes missing parent folders and succeeds when the folder already exists.
    QDir().mkpath(folder);
    for (const std::string& name : ShippedResourceNames(kShippedFolder)) {
        std::string_view bytes = ShippedResource(name);
        QByteArray content(bytes.data(), static_cast<qsizetype>(bytes.size()));
        QFile file(folder + QString::fromStdString(name.substr(kShippedFolder.size())));
        // A page identical to the shipped one is left alone, so repeated opens rewrite nothing; a
        // page that cannot be read counts as different.
        if (file.open(QIODevice::ReadOnly) && file.readAll() == content)
            continue;
        file.close();
        // A page that cannot be opened for writing is skipped silently and the old file, if any,
        // stays.
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(content);
    }
    return folder;
}

void OpenGuide(const char* page, const char* anchor)
{
    QUrl url = QUrl::fromLocalFile(InstallGuide() + QString::fromLatin1(page));
    // Only a non-empty anchor becomes the fragment ("#anchor").
    if (*anchor)
        url.setFragment(QString::fromLatin1(anchor));
    QDesktopServices::openUrl(url);
}

} // namespace

void ShowHelpTopic(int topic)
{
    for (const THelpTopic& entry : kTopics)
        if (entry.Topic == topic) {
            OpenGuide(entry.Page, entry.Anchor);
            return;
        }
    // Reached when no entry matches, e.g. topic 1005, which the table lacks.
    ShowHelpContents();
}

void ShowHelpContents()
{
    OpenGuide(kContentsPage, "");
}
