/*
 * Edits one friend entry, which the shared rule dialog stores as an accepting "equals" rule of the
 * chosen friend type. The edit box shows one of two remembered texts: the address text, shown
 * whole or only as its part after "@" for the domain choice, or the mailing-list text. Typing
 * updates the text that belongs to the current choice. Moving to or from the mailing-list choice
 * copies a non-empty text into an empty one, so the box does not go blank needlessly.
 */
#include "ui/rules/friend_dialog.h"

#include "ui/common/byte_limit_validator.h"
#include "ui/common/qt_text.h"
#include "ui/common/window_helpers.h"
#include "ui_friend_dialog.h"

namespace {

// The part after the first "@" of a text that has a user part before it, else the text.
QString DomainPart(const QString& text)
{
    const qsizetype at = text.indexOf('@');
    return at > 0 ? text.mid(at + 1) : text;
}

bool HasUserPart(const QString& text)
{
    return text.indexOf('@') > 0;
}

} // namespace

TfrmAddEditFriend::TfrmAddEditFriend(QWidget* parent, std::int64_t position, const QString& address,
                                     const QString& mailingList)
    : TfrmRuleDialog(parent, kFriendAddress, position, 1013), Form(std::make_unique<Ui::frmAddEditFriend>()),
      AddressText(address), MailingListText(mailingList)
{
    auto* area = new QWidget(this);
    Form->setupUi(area);
    LimitBytes(Form->edtCondition, TGeneralFilterRecord::kMaxOperandLength);
    Initialise(area, false);
    setWindowTitle(MessageText(Editing() ? 1038 : 1037, {"朋友"}));
    for (QRadioButton* option : {Form->optSingleEmailAddress, Form->optAllUsersAtADomain, Form->optMailingList})
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                ChoiceChanged();
        });
    connect(Form->edtCondition, &QLineEdit::textEdited, this, &TfrmAddEditFriend::TextEdited);
}

TfrmAddEditFriend::~TfrmAddEditFriend() = default;

void TfrmAddEditFriend::LoadConditions()
{
    if (Editing()) {
        // When editing, the stored operand seeds both texts, so either choice starts from it.
        AddressText = MailingListText = ToQString(Working.Filter.Condition);
        ShownChoice = Working.Filter.FilterType;
        Type = ShownChoice;
    }
    Form->optSingleEmailAddress->setChecked(ShownChoice == kFriendAddress);
    Form->optAllUsersAtADomain->setChecked(ShownChoice == kFriendDomain);
    Form->optMailingList->setChecked(ShownChoice == kFriendMailingList);
    ShowChoiceText();
    // Loading stays set until the radio buttons have been set, so the toggled signals fired above
    // do not reach ChoiceChanged or TextEdited.
    Loading = false;
}

std::uint8_t TfrmAddEditFriend::Choice() const
{
    if (Form->optAllUsersAtADomain->isChecked())
        return kFriendDomain;
    if (Form->optMailingList->isChecked())
        return kFriendMailingList;
    return kFriendAddress;
}

void TfrmAddEditFriend::ChoiceChanged()
{
    if (Loading)
        return;
    const std::uint8_t choice = Choice();
    // Only a move into or out of the mailing-list choice copies texts; the address and domain
    // choices both show AddressText.
    if ((choice == kFriendMailingList) != (ShownChoice == kFriendMailingList)) {
        if (AddressText.isEmpty() != MailingListText.isEmpty()) {
            if (AddressText.isEmpty())
                AddressText = MailingListText;
            else
                MailingListText = AddressText;
        }
    }
    ShownChoice = choice;
    ShowChoiceText();
}

void TfrmAddEditFriend::ShowChoiceText()
{
    QString text = AddressText;
    if (ShownChoice == kFriendDomain)
        text = DomainPart(AddressText);
    else if (ShownChoice == kFriendMailingList)
        text = MailingListText;
    SetTextSilently(Form->edtCondition, FitBytes(text, TGeneralFilterRecord::kMaxOperandLength));
}

void TfrmAddEditFriend::TextEdited(const QString& text)
{
    if (Loading)
        return;
    switch (Choice()) {
    case kFriendDomain: {
        const QString domain = DomainPart(text);
        if (HasUserPart(AddressText)) {
            if (!domain.isEmpty())
                AddressText = AddressText.left(AddressText.indexOf('@')) + '@' + domain;
        } else {
            AddressText = text;
        }
        break;
    }
    case kFriendMailingList:
        MailingListText = text;
        break;
    default:
        AddressText = text;
    }
}

bool TfrmAddEditFriend::FillConditions(TGeneralFilterRecord& filter, const TRuleControls&)
{
    QString text = Form->edtCondition->text();
    // The domain choice stores only the part after "@", even when a full address was typed.
    if (Choice() == kFriendDomain)
        text = DomainPart(text);
    if (text.isEmpty()) {
        Warn(Form->edtCondition, MessageText(1255));
        return false;
    }
    Type = Choice();
    filter.FilterType = Type;
    filter.ConditionType = kEquals;
    filter.Condition = FromQString(text);
    filter.ActionType = kAcceptAction;
    return true;
}
