/*
 * Implements the frame shared by all rule dialogs, plus two combo helpers. The constructor loads
 * the working record, from the filters file when editing and from settings defaults otherwise; the
 * derived constructor then calls Initialise, which lays out its condition area with the action row
 * and buttons, loads the controls and runs UpdateEnabling once. UpdateEnabling asks RuleControls
 * what the current choices allow and passes the answer to the derived ApplyEnabling. OkClicked
 * builds the record from the controls, runs SaveCheck and writes with WriteRule, after which
 * Position() and Record() describe what was written.
 */
#include "ui/rules/rule_dialog.h"

#include "app/settings.h"
#include "filtering/filter_lists.h"
#include "filtering/filters_file.h"
#include "ui/common/help.h"
#include "ui/common/qt_text.h"
#include "ui/common/recipients_menu.h"
#include "ui/common/window_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

void FillCodeCombo(QComboBox* combo, const std::vector<TCodeName>& items)
{
    // Clearing first lets a combo be refilled without duplicate items.
    combo->clear();
    for (const TCodeName& item : items)
        combo->addItem(ToQString(item.Name), item.Code);
}

std::uint8_t ChosenCode(const QComboBox* combo)
{
    // With no current item (index -1, e.g. an empty combo) the result is kUnset rather than the
    // data of a missing item.
    return combo->currentIndex() < 0 ? kUnset : static_cast<std::uint8_t>(combo->currentData().toInt());
}

TfrmRuleDialog::TfrmRuleDialog(QWidget* parent, std::uint8_t type, std::int64_t position, int helpTopic)
    : QDialog(parent), Type(type), IsEditing(position >= 0), RecordPosition(position), HelpTopic(helpTopic)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    TSettings settings;
    // Both recipient sets start from the settings defaults; editing overwrites only the one
    // matching the stored action, so switching actions in the dialog still offers a default for
    // the other.
    ComplainTo = static_cast<std::uint16_t>(settings.DefaultComplainToActionExtInfo());
    SendErrorTo = static_cast<std::uint16_t>(settings.DefaultSendErrorMessageToActionExtInfo());
    Working.Filter.FilterType = type;
    if (IsEditing) {
        TFiltersFile file;
        file.ReadAt(Working, position);
        if (Working.Filter.ActionType == kComplainAndKillAction)
            ComplainTo = Working.Filter.ActionExtInfo;
        else if (Working.Filter.ActionType == kErrorAndKillAction)
            SendErrorTo = Working.Filter.ActionExtInfo;
    } else {
        // Only a new rule takes its action type from the settings.
        Working.Filter.ActionType = static_cast<std::uint8_t>(settings.DefaultFilterActionType());
    }
}

void TfrmRuleDialog::Initialise(QWidget* conditionArea, bool withActionArea)
{
    // Stored before anything else, because UpdateEnabling and OkClicked use it to decide whether
    // the action widgets exist.
    WithActionArea = withActionArea;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(conditionArea);
    if (withActionArea)
        BuildActionArea(layout);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName("btnOK");
    // OK is the default button, so Enter runs OkClicked.
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName("btnCancel");
    // A help topic of 0 or less gives no Help button; the priority dialog passes 0.
    if (HelpTopic > 0) {
        QPushButton* help = buttons->addButton(QStringLiteral("帮助(&H)"), QDialogButtonBox::HelpRole);
        help->setObjectName("btnHelp");
        connect(help, &QPushButton::clicked, this, [this] { ShowHelpTopic(HelpTopic); });
    }
    connect(ok, &QPushButton::clicked, this, &TfrmRuleDialog::OkClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    // A fixed size constraint makes the dialog follow its contents, so hiding or showing rows
    // resizes it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // A record type above kAttachmentFilter gives an empty name and the title stays as it is;
    // otherwise message 1038 or 1037 is formatted with the name, depending on editing.
    const QString name = ToQString(Working.Filter.FilterType <= kAttachmentFilter ? FilterRuleName(Type) : std::string());
    if (!name.isEmpty())
        setWindowTitle(MessageText(IsEditing ? 1038 : 1037, {name}));

    // Runs while Initialising is still true, so enabling triggered during loading returns at once;
    // the single UpdateEnabling at the end sees the finished state.
    LoadConditions();
    if (withActionArea) {
        FillCodeCombo(cboActionType, ActionList(Type));
        SelectComboItemByNumber(cboActionType, Working.Filter.ActionType);
        // An action missing from the list falls back to the first entry.
        if (cboActionType->currentIndex() < 0)
            cboActionType->setCurrentIndex(0);
        chkKillAnyway->setChecked(Working.Filter.KillAnyway());
        // Hidden or not, the box keeps the stored value, and OkClicked uses it only when the
        // action allows kill anyway.
        chkKillAnyway->setVisible(TSettings().ShowKillAnyway());
        connect(cboActionType, &QComboBox::currentIndexChanged, this, &TfrmRuleDialog::UpdateEnabling);
    }
    Initialising = false;
    UpdateEnabling();
}

void TfrmRuleDialog::BuildActionArea(QVBoxLayout* layout)
{
    // The widgets are kept in members so UpdateEnabling and OkClicked can reach them; without an
    // action area they stay null, which is why those methods test WithActionArea first.
    lblThen = new QLabel(QStringLiteral("则"), this);
    layout->addWidget(lblThen);
    auto* row = new QHBoxLayout;
    cboActionType = new QComboBox(this);
    cboActionType->setObjectName("cboActionType");
    cboActionType->setAccessibleName(QStringLiteral("动作"));
    cboActionType->setMinimumWidth(220);
    btnComplainTo = new QPushButton(QStringLiteral("投诉到"), this);
    btnComplainTo->setObjectName("btnComplainTo");
    btnComplainTo->setCheckable(true);
    row->addSpacing(16);
    row->addWidget(cboActionType, 1);
    row->addWidget(btnComplainTo);
    layout->addLayout(row);
    chkKillAnyway = new QCheckBox(QStringLiteral("强行杀除(&F)"), this);
    chkKillAnyway->setObjectName("chkKillAnyway");
    chkKillAnyway->setToolTip(QStringLiteral("若选中此选项，则当某邮件满足此规则时，即使是来自朋友的邮件也将被杀除"));
    auto* killRow = new QHBoxLayout;
    killRow->addSpacing(16);
    killRow->addWidget(chkKillAnyway);
    killRow->addStretch();
    layout->addLayout(killRow);
    RecipientsMenu = new TRecipientsMenu(this);
    connect(btnComplainTo, &QPushButton::clicked, this, &TfrmRuleDialog::ShowRecipientsMenu);
}

std::uint16_t& TfrmRuleDialog::CurrentRecipients()
{
    // Returns a reference so callers can read or assign the field: complain-and-kill selects
    // ComplainTo, any other action SendErrorTo.
    return ChosenCode(cboActionType) == kComplainAndKillAction ? ComplainTo : SendErrorTo;
}

void TfrmRuleDialog::ShowRecipientsMenu()
{
    // For kIllegalSenderTest the menu's first entry is hidden, and kToSender is also cleared from
    // the result below.
    RecipientsMenu->actions().at(0)->setVisible(Type != kIllegalSenderTest);
    // A cancelled menu leaves the recipients unchanged.
    if (!RecipientsMenu->PopUp(btnComplainTo, CurrentRecipients()))
        return;
    int bits = RecipientsMenu->Bits();
    if (Type == kIllegalSenderTest)
        bits &= ~kToSender;
    CurrentRecipients() = static_cast<std::uint16_t>(bits);
}

void TfrmRuleDialog::UpdateEnabling()
{
    if (Initialising)
        return;
    // Without an action area the enabling is computed as though kAcceptAction were chosen.
    const std::uint8_t action = WithActionArea ? ChosenCode(cboActionType) : kAcceptAction;
    const TRuleControls controls = RuleControls(Type, Condition(), Condition2(), action, HeaderName());
    ApplyEnabling(controls);
    if (!WithActionArea)
        return;
    btnComplainTo->setEnabled(controls.ComplainTo);
    btnComplainTo->setText(QString::fromUtf8(controls.ErrorCaption ? "报错到" : "投诉到"));
    chkKillAnyway->setEnabled(controls.KillAnyway);
}

void TfrmRuleDialog::Warn(QWidget* control, const QString& text)
{
    ShowPageOfControl(control);
    QMessageBox::warning(this, AppTitle(), text);
    control->setFocus();
}

void TfrmRuleDialog::OkClicked()
{
    const std::uint8_t action = WithActionArea ? ChosenCode(cboActionType) : kAcceptAction;
    const TRuleControls controls = RuleControls(Type, Condition(), Condition2(), action, HeaderName());
    // Starting from the working record keeps the fields the dialog does not edit.
    TGeneralFilterRecord filter = Working.Filter;
    filter.FilterType = Type;
    filter.ConditionType = Condition();
    // Only these three flags are cleared, so FillConditions sets just those that still apply; a
    // rule that was case-sensitive and whose box is now unchecked loses the flag, while other
    // flags survive.
    filter.Flags &= static_cast<std::uint8_t>(~(kCaseSensitiveFlag | kContainsWildcardFlag | kAddressPartOnlyFlag));
    // False leaves the dialog open with nothing written.
    if (!FillConditions(filter, controls))
        return;
    if (WithActionArea) {
        filter.ActionType = action;
        filter.Attributes &= static_cast<std::uint8_t>(~kKillAnywayAttribute);
        // A checked box counts only when the action allows kill anyway.
        if (chkKillAnyway->isChecked() && controls.KillAnyway)
            filter.Attributes |= kKillAnywayAttribute;
        // Only the two recipient actions carry recipient bits; every other action stores 0.
        filter.ActionExtInfo = action == kComplainAndKillAction ? ComplainTo
                               : action == kErrorAndKillAction  ? SendErrorTo
                                                                : 0;
    }
    TFilterRecord record = Working;
    record.Filter = filter;

    TFiltersFile file;
    TSaveCheckPrompts prompts;
    // SaveCheck passes message numbers; Ask is true only when the user answers Yes.
    prompts.Ask = [this](int text) {
        return QMessageBox::question(this, MessageText(1108), MessageText(text)) == QMessageBox::Yes;
    };
    prompts.Warn = [this](int text) { QMessageBox::warning(this, AppTitle(), MessageText(text)); };
    const TSaveCheckResult check = SaveCheck(file, record, IsEditing, RecordPosition, AsksKillAnyway(), prompts);
    if (!check.Passed) {
        // Only a declined kill-anyway question moves the focus; other refusals leave it where it
        // was.
        if (check.FocusKillAnyway)
            chkKillAnyway->setFocus();
        return;
    }
    if (check.Editing && !IsEditing) {
        // Overwriting the similar rule keeps what the dialog does not show of it.
        TFilterRecord existing;
        file.ReadAt(existing, check.Position);
        record.HitCount = existing.HitCount;
        record.UpdateVersion = existing.UpdateVersion;
    }
    // From here an add that SaveCheck turned into overwriting the similar rule counts as editing,
    // so WriteRule writes at that rule's position instead of appending.
    IsEditing = check.Editing;
    RecordPosition = WriteRule(file, record, IsEditing, check.Position);
    Working = record;
    accept();
}
