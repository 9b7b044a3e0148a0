/*
 * Maps a filter type code to the dialog class that edits it, either adding a rule (position -1) or
 * editing the rule at a file position.
 */
#include "ui/rules/rule_dialogs.h"

#include "ui/rules/attachment_filter_dialog.h"
#include "ui/rules/date_filter_dialog.h"
#include "ui/rules/header_filter_dialog.h"
#include "ui/rules/priority_filter_dialog.h"
#include "ui/rules/sender_filter_dialog.h"
#include "ui/rules/size_filter_dialog.h"
#include "ui/rules/subject_text_filter_dialog.h"

std::unique_ptr<TfrmRuleDialog> MakeRuleDialog(QWidget* parent, std::uint8_t type, std::int64_t position)
{
    switch (type) {
    case kSenderFilter:
        return std::make_unique<TfrmAddEditSenderFilter>(parent, position);
    case kSubjectFilter:
    // Subject and message-text rules share one dialog, which takes the type to tell them apart.
    case kMessageTextFilter:
        return std::make_unique<TfrmAddEditSubjectMessageTextFilter>(parent, type, position);
    case kHeaderFilter:
        return std::make_unique<TfrmAddEditHeaderFilter>(parent, position);
    case kPriorityFilter:
        return std::make_unique<TfrmAddEditPriorityFilter>(parent, position);
    case kDateFilter:
        return std::make_unique<TfrmAddEditDateFilter>(parent, position);
    case kSizeFilter:
        return std::make_unique<TfrmAddEditSizeFilter>(parent, position);
    case kAttachmentFilter:
        return std::make_unique<TfrmAddEditAttachmentFilter>(parent, position);
    // Any type not listed gives nullptr, so callers must check the result.
    default:
        return nullptr;
    }
}
