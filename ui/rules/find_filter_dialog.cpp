/*
 * Searches the rows of a rule list for a filter whose operand matches the typed text, reading each
 * row's record from the filters file at the position stored in the row. The dialog opens at the
 * right edge of its owner, and Find Next stays disabled while the text is empty. A hit selects the
 * row and clears the from-top box, so the next press continues below it. A miss warns and sets
 * from-top, so the next press starts again at row 0.
 */
#include "ui/rules/find_filter_dialog.h"

#include "filtering/filters_file.h"
#include "ui/common/help.h"
#include "ui/common/qt_text.h"
#include "ui/rules/rule_list.h"
#include "ui_find_filter_dialog.h"

#include <QMessageBox>
#include <QScreen>

TfrmFindFilter::TfrmFindFilter(QWidget* owner, TRuleList& list, TFiltersFile& file)
    : QDialog(owner), Form(std::make_unique<Ui::frmFindFilter>()), List(list), File(file)
{
    Form->setupUi(this);
    setWindowTitle(QStringLiteral("查找"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    Form->btnFindNext->setEnabled(false);
    connect(Form->edtText, &QLineEdit::textChanged, this,
            [this](const QString& text) { Form->btnFindNext->setEnabled(!text.isEmpty()); });
    connect(Form->btnFindNext, &QPushButton::clicked, this, &TfrmFindFilter::FindNext);
    connect(Form->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(Form->btnHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(1026); });
    PlaceBesideOwner();
}

TfrmFindFilter::~TfrmFindFilter() = default;

void TfrmFindFilter::PlaceBesideOwner()
{
    QWidget* owner = parentWidget();
    if (!owner)
        return;
    adjustSize();
    const QRect frame = owner->frameGeometry();
    QRect placed(QPoint(0, 0), sizeHint());
    // Centres the dialog on the owner's right frame edge, so it overlaps the owner by half its
    // width; e.g. a 300-wide dialog beside an owner whose right edge is at x=900 starts at about
    // x=750.
    placed.moveCenter(QPoint(frame.right(), frame.center().y()));
    if (const QScreen* screen = owner->screen()) {
        const QRect area = screen->availableGeometry();
        // Only the right and bottom edges are pulled back inside the screen's available area.
        if (placed.right() > area.right())
            placed.moveRight(area.right());
        if (placed.bottom() > area.bottom())
            placed.moveBottom(area.bottom());
    }
    move(placed.topLeft());
}

bool TfrmFindFilter::Matches(const std::string& operand, const QString& text) const
{
    const QString value = ToQString(operand);
    const bool exact = Form->chkExact->isChecked();
    const bool caseSensitive = Form->chkCaseSensitive->isChecked();
    // Exact mode compares the whole operand, so "abc" does not match "abcd"; otherwise any
    // substring counts, e.g. "ex" matches "example.com".
    if (exact)
        return value.compare(text, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
    return value.contains(text, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

void TfrmFindFilter::FindNext()
{
    const QString text = Form->edtText->text();
    QTreeWidgetItem* selected = List.currentItem();
    int start = 0;
    // The search continues after the current row only when that row is actually selected and
    // from-top is off; otherwise it starts at row 0.
    if (!Form->chkFromTop->isChecked() && selected && selected->isSelected())
        start = List.indexOfTopLevelItem(selected) + 1;
    TFilterRecord& record = File.FilterRecord();
    for (int i = start; i < List.topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = List.topLevelItem(i);
        File.ReadAt(record, TRuleList::PositionOf(row));
        const TGeneralFilterRecord& f = record.Filter;
        // Sender rules keep a second operand, and it is searched as well.
        if (Matches(f.Condition, text) || (f.FilterType == kSenderFilter && Matches(f.Condition2, text))) {
            List.SelectRow(row);
            List.setFocus();
            Form->chkFromTop->setChecked(false);
            return;
        }
    }
    QMessageBox::warning(this, AppTitle(), MessageText(1381, {text}));
    Form->chkFromTop->setChecked(true);
}
