#pragma once
#include <QMenu>

// The pop-up menu that edits a set of complaint recipients: sender 1, reply-to 2,
// abuse 4, postmaster 8, webmaster 16. Clicking an item toggles it.
class TRecipientsMenu : public QMenu {
    Q_OBJECT
public:
    explicit TRecipientsMenu(QWidget* parent = nullptr);

    int Bits() const;
    // Checks the items of the bits that are set; sends no signal.
    void SetBits(int bits);

Q_SIGNALS:
    // A click changed the set.
    void BitsChanged(int bits);
};
