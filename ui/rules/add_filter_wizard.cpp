/*
 * Runs the add-filter wizard for one stored message: a type page, one page per rule type, and a
 * finish page that shows the rule. The constructor computes the proposals once and fills every
 * page. Next checks the current page and copies its selection into AcceptedText, which ShowRule,
 * Finish and AdvancedClicked all use. Finish either writes a rule through SaveCheck and WriteRule
 * or marks the checked countries blocked, while AdvancedClicked passes the copy to the full rule
 * dialog instead. After an accept, RecordPosition holds where the rule was written.
 */
#include "ui/rules/add_filter_wizard.h"

#include "app/global_names.h"
#include "app/utilities.h"
#include "filtering/countries_file.h"
#include "filtering/filter_codes.h"
#include "filtering/filter_lists.h"
#include "filtering/filters_file.h"
#include "storage/message_record.h"
#include "ui/common/busy_cursor.h"
#include "ui/common/byte_limit_validator.h"
#include "ui/common/help.h"
#include "ui/common/pictures.h"
#include "ui/common/qt_text.h"
#include "ui/common/window_helpers.h"
#include "ui/rules/header_filter_dialog.h"
#include "ui/rules/rule_logic.h"
#include "ui/rules/sender_filter_dialog.h"
#include "ui/rules/subject_text_filter_dialog.h"
#include "ui_add_filter_wizard.h"

#include <QMessageBox>
#include <QRegularExpression>

#include <map>

namespace {

// A selection of a text view: paragraph breaks as the message has them.
QString Selection(const QPlainTextEdit* view)
{
    QString text = view->textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return text;
}

} // namespace

TfrmAddFilter::TfrmAddFilter(QWidget* parent, const TMessageRecord& message)
    : QDialog(parent), Form(std::make_unique<Ui::frmAddFilter>())
{
    Form->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    Form->imgLogo->setPixmap(Picture("logo").pixmap(64, 64));
    {
        TBusyCursor busy;
        Proposals = ProposalsOf(message);
        Fill();
    }
    // Handlers are connected after Fill, so the texts and checks that Fill sets call none of them.
    connect(Form->btnNext, &QPushButton::clicked, this, &TfrmAddFilter::NextClicked);
    connect(Form->btnBack, &QPushButton::clicked, this, &TfrmAddFilter::BackClicked);
    connect(Form->btnAdvanced, &QPushButton::clicked, this, &TfrmAddFilter::AdvancedClicked);
    connect(Form->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Form->btnHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(1004); });
    connect(Form->chkIgnoreUserName, &QCheckBox::toggled, this, &TfrmAddFilter::FillSenders);
    connect(Form->chkLookForAddress, &QCheckBox::toggled, this, &TfrmAddFilter::FillHeaders);
    connect(Form->lvwHeaderType, &QListWidget::currentRowChanged, this, &TfrmAddFilter::ShowHeaderValue);
    connect(Form->edtSubject, &QLineEdit::selectionChanged, this, &TfrmAddFilter::SubjectSelectionChanged);
    GoTo(kTypePage);
}

TfrmAddFilter::~TfrmAddFilter() = default;

void TfrmAddFilter::Fill()
{
    // A type is offered only when the message has something for it; message text counts if either
    // the full or the compressed text exists.
    const std::pair<QRadioButton*, bool> choices[] = {
        {Form->optSenderFilter, !Proposals.SenderEntries.empty()},
        {Form->optSubjectFilter, !Proposals.Subject.empty()},
        {Form->optMessageTextFilter, !Proposals.FullText.empty() || !Proposals.CompressedText.empty()},
        {Form->optCountryFilter, !Proposals.CountryCodes.empty()},
        {Form->optHeaderFilter, !Proposals.HeaderLines.empty()},
    };
    bool chosen = false;
    for (const auto& [option, enabled] : choices) {
        option->setEnabled(enabled);
        // The first enabled option is checked; with none enabled, Next stays disabled and the
        // wizard cannot leave the type page.
        if (enabled && !chosen)
            option->setChecked(chosen = true);
    }
    Form->btnNext->setEnabled(chosen);

    FillSenders();
    Form->edtSubject->setText(ToQString(Proposals.Subject));
    Form->rchedtOriginalMessageText->setPlainText(ToQString(Proposals.FullText));
    Form->rchedtCompressedMessageText->setPlainText(ToQString(Proposals.CompressedText));
    ScrollToTop(Form->rchedtOriginalMessageText);
    ScrollToTop(Form->rchedtCompressedMessageText);
    // Without compressed text its tab is removed, so TextView can only return the original view.
    if (Proposals.CompressedText.empty())
        Form->pgctrMessageText->removeTab(Form->pgctrMessageText->indexOf(Form->tabCompressedMessageText));
    Form->pgctrMessageText->setCurrentIndex(0);

    // Names only from a list that exists: opening the file would create an empty one.
    std::map<std::string, std::string> names;
    if (FileExists(CountriesFilePath()))
        for (const TCountryInfo& country : TCountriesFile().Countries())
            names[country.Code] = country.Name;
    for (const std::string& code : Proposals.CountryCodes) {
        const auto name = names.find(code);
        // The list shows the code followed by two blanks and the name when the countries file
        // knows the code. The bare code is kept under Qt::UserRole for ShowRule and Finish, and
        // every code starts checked.
        auto* item = new QListWidgetItem(ToQString(code + (name == names.end() ? "" : "  " + name->second)),
                                         Form->clbCountryCode);
        item->setData(Qt::UserRole, ToQString(code));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    FillHeaders();
}

void TfrmAddFilter::FillSenders()
{
    // The row index survives the rebuild, clamped to the new count; having no current row counts
    // as row 0.
    const int selected = std::max(0, Form->lstSenderEmailAddress->currentRow());
    Form->lstSenderEmailAddress->clear();
    for (const std::string& entry : Proposals.SenderEntries)
        Form->lstSenderEmailAddress->addItem(ToQString(SenderEntryShown(entry, Form->chkIgnoreUserName->isChecked())));
    if (Form->lstSenderEmailAddress->count() > 0)
        Form->lstSenderEmailAddress->setCurrentRow(std::min(selected, Form->lstSenderEmailAddress->count() - 1));
}

void TfrmAddFilter::FillHeaders()
{
    // The chosen field name is read before Items is replaced, so the same field can be chosen
    // again after the address-only box toggles.
    const QString previous = HeaderName();
    Items = HeaderItems(Proposals.HeaderLines, Form->chkLookForAddress->isChecked());
    QListWidget* list = Form->lvwHeaderType;
    {
        // Signals are blocked during the rebuild so that ShowHeaderValue runs once at the end
        // instead of on each row change.
        const QSignalBlocker quiet(list);
        list->clear();
        int select = -1;
        for (std::size_t i = 0; i < Items.size(); ++i) {
            const QString name = ToQString(Items[i].Name);
            QString shown = ToQString(Items[i].Value);
            // A continued value is shown on one line: each CRLF and the blanks after it become one
            // blank.
            shown.replace(QRegularExpression(QStringLiteral("\r\n[ \t]*")), QStringLiteral(" "));
            list->addItem(name + QStringLiteral(": ") + shown);
            if (select < 0 && !previous.isEmpty() && name.compare(previous, Qt::CaseInsensitive) == 0)
                select = static_cast<int>(i);
        }
        // The first field matching the old name, ignoring case, is chosen; otherwise row 0, or no
        // row when the list is empty.
        list->setCurrentRow(select < 0 && !Items.empty() ? 0 : select);
    }
    ShowHeaderValue();
}

void TfrmAddFilter::ShowHeaderValue()
{
    const int row = Form->lvwHeaderType->currentRow();
    // Without a valid row the value box is emptied.
    Form->edtHeader->setPlainText(row < 0 || row >= static_cast<int>(Items.size()) ? QString()
                                                                                  : ToQString(Items[row].Value));
}

std::uint8_t TfrmAddFilter::ChosenType() const
{
    if (Form->optSenderFilter->isChecked())
        return kSenderFilter;
    if (Form->optSubjectFilter->isChecked())
        return kSubjectFilter;
    if (Form->optMessageTextFilter->isChecked())
        return kMessageTextFilter;
    if (Form->optCountryFilter->isChecked())
        return kCountryFilter;
    // Header is also the result when none of the other options is checked.
    return kHeaderFilter;
}

int TfrmAddFilter::TypePage() const
{
    switch (ChosenType()) {
    case kSenderFilter: return kSenderPage;
    case kSubjectFilter: return kSubjectPage;
    case kMessageTextFilter: return kMessageTextPage;
    case kCountryFilter: return kCountryPage;
    default: return kHeaderPage;
    }
}

void TfrmAddFilter::GoTo(int page)
{
    Form->pgctrWizard->setCurrentIndex(page);
    Form->btnBack->setEnabled(page != kTypePage);
    Form->btnNext->setText(MessageText(page == kFinishPage ? 1003 : 1002));
    Form->btnAdvanced->setVisible(page == kFinishPage && ChosenType() != kCountryFilter);
    // first is indexed by page number, so its order must follow the page constants: the type page
    // has no entry, and the finish page focuses Next.
    QWidget* const first[] = {nullptr,
                              Form->lstSenderEmailAddress,
                              Form->edtSubject,
                              TextView(),
                              Form->clbCountryCode,
                              Form->lvwHeaderType,
                              Form->btnNext};
    if (page != kTypePage)
        first[page]->setFocus();
    // Puts back the subject selection saved by SubjectSelectionChanged, since leaving the box had
    // cleared it.
    if (page == kSubjectPage && SubjectLength > 0)
        Form->edtSubject->setSelection(SubjectStart, SubjectLength);
    // On the type page the checked option gets the focus.
    if (page == kTypePage)
        for (QRadioButton* option : Form->pagType->findChildren<QRadioButton*>())
            if (option->isChecked())
                option->setFocus();
}

void TfrmAddFilter::ShowRule()
{
    QString text;
    // A country rule is only a list of codes to block, so it is described here instead of through
    // WizardRule.
    if (ChosenType() == kCountryFilter) {
        QStringList codes;
        for (int i = 0; i < Form->clbCountryCode->count(); ++i)
            if (Form->clbCountryCode->item(i)->checkState() == Qt::Checked)
                codes << Form->clbCountryCode->item(i)->data(Qt::UserRole).toString();
        text = QStringLiteral("阻止来自以下国家的邮件：") + codes.join(QStringLiteral(", "));
    } else {
        // The finish page shows the rule exactly as Finish will build it, from the same copied
        // text and flag.
        const TFilterRecord record = WizardRule(ChosenType(), FromQString(AcceptedText), FromQString(HeaderName()),
                                                RuleFlag());
        text = ToQString(record.Filter.Describe(TGeneralFilterRecord::TDescription::Full)) + QStringLiteral("\n则 ")
             + ToQString(ActionName(record.Filter.ActionType));
    }
    Form->lblRule->setText(text);
}

void TfrmAddFilter::NextClicked()
{
    const int page = Form->pgctrWizard->currentIndex();
    if (page == kTypePage)
        GoTo(TypePage());
    else if (page == kFinishPage)
        Finish();
    else if (ValidatePage(page)) {
        // AcceptedText is copied when the page passes; later changes to a selection reach the rule
        // only if Next is pressed again.
        AcceptedText = RuleText();
        ShowRule();
        GoTo(kFinishPage);
    }
}

void TfrmAddFilter::BackClicked()
{
    // From the finish page, Back returns to the type's own page; from any other page it returns to
    // the type page.
    GoTo(Form->pgctrWizard->currentIndex() == kFinishPage ? TypePage() : kTypePage);
}

void TfrmAddFilter::Warn(QWidget* control, int text)
{
    QMessageBox::warning(this, AppTitle(), MessageText(text));
    control->setFocus();
}

bool TfrmAddFilter::ValidatePage(int page)
{
    // An empty selection gets the page's own message, and a selection longer than
    // kMaxSelectionBytes code-page bytes gets a shared one; 70 bytes fail, 63 pass.
    auto checkSelection = [this](QWidget* view, const QString& text, int none) {
        if (text.isEmpty()) {
            Warn(view, none);
            return false;
        }
        if (CodePageLength(text) > kMaxSelectionBytes) {
            Warn(view, 1268);
            return false;
        }
        return true;
    };
    switch (page) {
    case kSubjectPage:
        return checkSelection(Form->edtSubject, RuleText(), 1263);
    case kMessageTextPage:
        return checkSelection(TextView(), RuleText(), 1264);
    case kCountryPage:
        // At least one country must stay checked.
        if (!AnyItemChecked(Form->clbCountryCode->model())) {
            Warn(Form->clbCountryCode, 1265);
            return false;
        }
        return true;
    case kHeaderPage:
        // A field must be chosen before the selection in its value is checked.
        if (Form->lvwHeaderType->currentRow() < 0) {
            Warn(Form->lvwHeaderType, 1267);
            return false;
        }
        return checkSelection(Form->edtHeader, RuleText(), 1266);
    default:
        // The sender page needs only a current row and shows no warning; FillSenders picks a row
        // whenever the list has one.
        return Form->lstSenderEmailAddress->currentRow() >= 0;
    }
}

QString TfrmAddFilter::RuleText() const
{
    switch (ChosenType()) {
    case kSenderFilter: {
        const QListWidgetItem* item = Form->lstSenderEmailAddress->currentItem();
        // Returns the address part of the row as shown, so with the user name ignored it is just
        // the domain.
        return item ? ToQString(EntryAddress(FromQString(item->text()))) : QString();
    }
    case kSubjectFilter:
        // The saved range is used rather than the live selection, which is gone once the box loses
        // focus.
        return SubjectLength > 0 ? Form->edtSubject->text().mid(SubjectStart, SubjectLength) : QString();
    case kMessageTextFilter:
        return Selection(TextView());
    default:
        // Header rules take the selection in the value box; the country page also reaches here,
        // but its rule never reads this text.
        return Selection(Form->edtHeader);
    }
}

void TfrmAddFilter::SubjectSelectionChanged()
{
    // Leaving the box empties its selection; only a change the user makes in it counts.
    const QLineEdit* edit = Form->edtSubject;
    // Start and length are kept in the same UTF-16 units that QString::mid uses in RuleText.
    if (!edit->hasSelectedText() && !edit->hasFocus())
        return;
    SubjectStart = edit->selectionStart();
    SubjectLength = static_cast<int>(edit->selectedText().size());
}

bool TfrmAddFilter::RuleFlag() const
{
    // Sender rules use the ignore-user box and every other type the address-only box; WizardRule
    // reads the flag only for sender and header rules.
    return ChosenType() == kSenderFilter ? Form->chkIgnoreUserName->isChecked() : Form->chkLookForAddress->isChecked();
}

QPlainTextEdit* TfrmAddFilter::TextView() const
{
    return Form->pgctrMessageText->currentWidget() == Form->tabCompressedMessageText ? Form->rchedtCompressedMessageText
                                                                                     : Form->rchedtOriginalMessageText;
}

QString TfrmAddFilter::HeaderName() const
{
    const int row = Form->lvwHeaderType->currentRow();
    return row < 0 || row >= static_cast<int>(Items.size()) ? QString() : ToQString(Items[row].Name);
}

void TfrmAddFilter::Finish()
{
    const std::uint8_t type = ChosenType();
    // Countries go straight to the countries file and the wizard ends with reject, so
    // RecordPosition is not set and the caller sees no rule.
    if (type == kCountryFilter) {
        TCountriesFile countries;
        for (int i = 0; i < Form->clbCountryCode->count(); ++i) {
            const QListWidgetItem* item = Form->clbCountryCode->item(i);
            if (item->checkState() == Qt::Checked)
                countries.SetBlocked(FromQString(item->data(Qt::UserRole).toString()), true);
        }
        reject();
        return;
    }
    TFilterRecord record = WizardRule(type, FromQString(AcceptedText), FromQString(HeaderName()), RuleFlag());
    TFiltersFile file;
    TSaveCheckPrompts prompts;
    prompts.Ask = [this](int text) {
        return QMessageBox::question(this, MessageText(1108), MessageText(text)) == QMessageBox::Yes;
    };
    prompts.Warn = [this](int text) { QMessageBox::warning(this, AppTitle(), MessageText(text)); };
    // SaveCheck may ask or warn through these prompts; when the check does not pass, nothing is
    // written and the wizard is rejected.
    const TSaveCheckResult check = SaveCheck(file, record, false, -1, true, prompts);
    if (!check.Passed) {
        reject();
        return;
    }
    if (check.Editing) {
        // Overwriting the similar rule keeps its counts.
        TFilterRecord existing;
        file.ReadAt(existing, check.Position);
        record.HitCount = existing.HitCount;
        record.UpdateVersion = existing.UpdateVersion;
    }
    // WriteRule either overwrites at Position or adds a rule, and the position it returns is what
    // the caller reads after accept.
    RecordPosition = WriteRule(file, record, check.Editing, check.Position);
    accept();
}

void TfrmAddFilter::AdvancedClicked()
{
    const std::uint8_t type = ChosenType();
    // The full dialog gets the wizard's parent as its parent, since the wizard itself is hidden
    // while it runs.
    QWidget* owner = parentWidget();
    std::unique_ptr<TfrmRuleDialog> dialog;
    // Each dialog opens as a new rule (-1) with the accepted selection, and the header dialog also
    // gets the field and the address-only box. The country type never reaches here because
    // Advanced is hidden for it.
    if (type == kSenderFilter)
        dialog = std::make_unique<TfrmAddEditSenderFilter>(owner, -1, AcceptedText);
    else if (type == kHeaderFilter)
        dialog = std::make_unique<TfrmAddEditHeaderFilter>(owner, -1, HeaderName(), AcceptedText,
                                                           Form->chkLookForAddress->isChecked());
    else
        dialog = std::make_unique<TfrmAddEditSubjectMessageTextFilter>(owner, type, -1, AcceptedText);
    hide();
    // The wizard ends with the full dialog's outcome and takes its position on accept.
    if (dialog->exec() == QDialog::Accepted) {
        RecordPosition = dialog->Position();
        accept();
    } else {
        reject();
    }
}
