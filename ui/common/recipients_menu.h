#pragma once
#include <QElapsedTimer>
#include <QMenu>

class QPushButton;

// The pop-up menu that edits a set of complaint recipients: sender 1, reply-to 2,
// abuse 4, postmaster 8, webmaster 16. Clicking an item toggles it.
class TRecipientsMenu : public QMenu {
    Q_OBJECT
public:
    explicit TRecipientsMenu(QWidget* parent = nullptr);

    int Bits() const;
    // Checks the items of the bits that are set; sends no signal.
    void SetBits(int bits);
    // Shows the menu under the button, held down, with the bits set; false and nothing
    // shown when that button is clicked again within 0.2 s of the menu closing (the
    // click that closed it). The bits are read with Bits() afterwards.
    bool PopUp(QPushButton* button, int bits);

Q_SIGNALS:
    // A click changed the set.
    void BitsChanged(int bits);

private:
    QElapsedTimer SinceClosed;
    QPushButton* ClosedFrom = nullptr;
};
