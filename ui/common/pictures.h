#pragma once
#include <QIcon>

class QString;

// The program's pictures by name ("check-all", "inbox", "flag-spam", "logo", ...): the
// desktop theme's icon where the theme has one for the purpose, else our own drawing
// shipped in resources/pictures/. Null for an unknown name.
QIcon Picture(const QString& name);

// The account tree's images by index: 0 account, 1 account with unread mail, 2 inbox,
// 3 inbox with unread mail, 4 empty folder, 5 folder with mail, 6 view.
QIcon TreePicture(int index);
// The message list's flag images by index: 0 from a friend, 1 error message sent,
// 2 complained, 3 suspicious, 4 spam.
QIcon FlagPicture(int index);
