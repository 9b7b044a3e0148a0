/*
 * Resolves picture names to icons: the desktop theme's icon for the few names mapped to a
 * freedesktop name, else the shipped SVG rendered at several sizes. Every result, null ones
 * included, is cached by name for the life of the process, so each name is resolved once. Tree and
 * flag pictures index fixed name tables and give a null icon out of range.
 */
#include "ui/common/pictures.h"

#include "app/shipped_resource.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QPixmap>

#include <iterator>
#include <string>
#include <string_view>

namespace {

// Theme icons only where the freedesktop name means the same thing; pictures that come
// in families (rules, mail folders, flags) stay ours so that they match each other.
struct TThemeName {
    const char* Name;
    const char* ThemeName;
};

const TThemeName kThemeNames[] = {
    {"stop", "process-stop"},
    {"add-friend", "contact-new"},
    {"friends", "x-office-address-book"},
    {"mail-program", "internet-mail"},
    {"options", "preferences-system"},
    {"help", "help-contents"},
};

// The order here is TreePicture's numbering; kFlagNames below is FlagPicture's.
const char* const kTreeNames[] = {"account", "account-unread", "inbox", "inbox-unread",
                                  "folder-empty", "folder-full", "view"};
const char* const kFlagNames[] = {"flag-friend", "flag-error-sent", "flag-complained", "flag-suspicious", "flag-spam"};

// One pixmap per size, so a toolbar, menu or list gets an exact rendering instead of a scaled one.
const int kSizes[] = {16, 22, 24, 32, 48};

QIcon ThemePicture(const QString& name)
{
    // A mapped name whose icon the theme lacks gives a null icon here, and Picture falls back to
    // our drawing.
    for (const TThemeName& entry : kThemeNames)
        if (name == QLatin1String(entry.Name) && QIcon::hasThemeIcon(QLatin1String(entry.ThemeName)))
            return QIcon::fromTheme(QLatin1String(entry.ThemeName));
    return QIcon();
}

// Our drawing rendered at the sizes toolbars, menus and lists ask for.
QIcon OwnPicture(const QString& name)
{
    std::string_view svg = ShippedResource("pictures/" + name.toStdString() + ".svg");
    QIcon icon;
    // No shipped drawing: the null icon is returned, and Picture caches it.
    if (svg.empty())
        return icon;
    // fromRawData wraps the resource bytes without copying them.
    QByteArray bytes = QByteArray::fromRawData(svg.data(), static_cast<qsizetype>(svg.size()));
    for (int size : kSizes) {
        // A new buffer and reader for each size, so every read starts at the beginning of the
        // data.
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer, "svg");
        reader.setScaledSize(QSize(size, size));
        QImage image = reader.read();
        // A size that fails to render is left out; the icon keeps the other sizes.
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

QIcon IndexedPicture(const char* const* names, int count, int index)
{
    // An index out of range, e.g. 7 for the tree or -1, gives a null icon without touching the
    // table.
    return index >= 0 && index < count ? Picture(QLatin1String(names[index])) : QIcon();
}

} // namespace

QIcon Picture(const QString& name)
{
    // Null icons are cached too, so an unknown name is not looked up again.
    static QHash<QString, QIcon> cache;
    auto found = cache.constFind(name);
    if (found != cache.constEnd())
        return *found;
    QIcon icon = ThemePicture(name);
    if (icon.isNull())
        icon = OwnPicture(name);
    cache.insert(name, icon);
    return icon;
}

QIcon TreePicture(int index)
{
    return IndexedPicture(kTreeNames, static_cast<int>(std::size(kTreeNames)), index);
}

QIcon FlagPicture(int index)
{
    return IndexedPicture(kFlagNames, static_cast<int>(std::size(kFlagNames)), index);
}
