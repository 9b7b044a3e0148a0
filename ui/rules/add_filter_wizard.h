#pragma once
#include "ui/rules/add_filter_logic.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <vector>

namespace Ui {
class frmAddFilter;
}
class QPlainTextEdit;
class TMessageRecord;

// The add-filter wizard: a sender, subject, message-text or header rule from one stored
// message's own texts, or the countries of its Received fields blocked. Closes with OK
// when a rule was written (Position() is where), with Cancel otherwise, the country path
// included.
class TfrmAddFilter : public QDialog {
    Q_OBJECT
public:
    // The message is read with its header text and its text parts.
    TfrmAddFilter(QWidget* parent, const TMessageRecord& message);
    ~TfrmAddFilter() override;

    std::int64_t Position() const { return RecordPosition; }

private:
    enum TPage { kTypePage, kSenderPage, kSubjectPage, kMessageTextPage, kCountryPage, kHeaderPage, kFinishPage };

    void Fill();
    void FillSenders();
    void FillHeaders();
    void ShowHeaderValue();
    std::uint8_t ChosenType() const;
    int TypePage() const;
    void GoTo(int page);
    void NextClicked();
    void BackClicked();
    void AdvancedClicked();
    // The page's checks, warning and focusing on a fault.
    bool ValidatePage(int page);
    void Warn(QWidget* control, int text);
    // The text the rule is built from: the address of the chosen sender entry or the
    // selection on the chosen type's page.
    QString RuleText() const;
    void SubjectSelectionChanged();
    QString HeaderName() const;
    // The sender page's ignore-user box, or the header page's address-only box.
    bool RuleFlag() const;
    // What the finish will do, on the last page.
    void ShowRule();
    // The view of the message-text page's current tab.
    QPlainTextEdit* TextView() const;
    void Finish();

    std::unique_ptr<Ui::frmAddFilter> Form;
    TAddFilterProposals Proposals;
    std::vector<THeaderItem> Items;
    std::int64_t RecordPosition = -1;
    // The subject box's selection, kept: a line edit drops it when it loses the focus.
    int SubjectStart = -1;
    int SubjectLength = 0;
    // RuleText() as it was when its page was accepted.
    QString AcceptedText;
};
