/*
 * Builds a menu of checkable actions whose data is a recipient bit. Bits ORs the checked ones;
 * SetBits checks by mask. PopUp runs the menu modally under a button and remembers which button it
 * closed from and when, so the click that dismissed it does not reopen it.
 */
#include "ui/common/recipients_menu.h"

#include <QPushButton>

namespace {

// A click that arrives this soon after the menu closed is the click that closed it.
constexpr qint64 kReopenGuardMs = 200;

struct TRecipientItem {
    const char* Text;
    int Bit;
};

const TRecipientItem kItems[] = {
    {"发件人(&S)", 1},
    {"回复地址(&R)", 2},
    {"'&abuse' 地址", 4},
    {"'&postmaster' 地址", 8},
    {"'&webmaster' 地址", 16},
};

} // namespace

TRecipientsMenu::TRecipientsMenu(QWidget* parent) : QMenu(parent)
{
    setObjectName(QStringLiteral("pmnuComplainTo"));
    for (const TRecipientItem& item : kItems) {
        QAction* action = addAction(QString::fromUtf8(item.Text));
        action->setCheckable(true);
        // Bits and SetBits read the bit from this data, so an item needs only a table entry with a
        // bit no other item uses.
        action->setData(item.Bit);
        // triggered comes only from the user's clicks, not from SetBits's setChecked, so
        // programmatic changes send no BitsChanged.
        connect(action, &QAction::triggered, this, [this] { Q_EMIT BitsChanged(Bits()); });
    }
}

int TRecipientsMenu::Bits() const
{
    int bits = 0;
    for (const QAction* action : actions())
        if (action->isChecked())
            bits |= action->data().toInt();
    return bits;
}

void TRecipientsMenu::SetBits(int bits)
{
    for (QAction* action : actions())
        action->setChecked((bits & action->data().toInt()) != 0);
}

bool TRecipientsMenu::PopUp(QPushButton* button, int bits)
{
    // E.g. the menu was closed by clicking this same button 150 ms ago: the button is released and
    // nothing is shown.
    if (button == ClosedFrom && SinceClosed.isValid() && SinceClosed.elapsed() < kReopenGuardMs) {
        button->setChecked(false);
        return false;
    }
    button->setChecked(true);
    SetBits(bits);
    // exec blocks until the menu closes, so the button and close time are recorded only
    // afterwards.
    exec(button->mapToGlobal(QPoint(0, button->height())));
    ClosedFrom = button;
    SinceClosed.start();
    button->setChecked(false);
    return true;
}
