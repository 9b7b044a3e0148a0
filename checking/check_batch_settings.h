#pragma once
#include "checking/mail_proxy.h"
#include "filtering/compiled_filters.h"
#include "filtering/complaints_file.h"
#include "filtering/filter_evaluation.h"

#include <memory>

// The settings a check thread reads, taken once at the start of a batch so that every
// thread of the batch works with the same values.
struct TCheckBatchSettings {
    TMailProxy MailProxy;
    // Its NeverKill is never-kill; its NeverSend is "no automatic complaints" (also set
    // when none of the three default templates could be loaded).
    TFilterSettings Filters;
    // The rules, friends and suspicious tests as the filters file held them.
    std::shared_ptr<const TCompiledFilters> Rules;
    bool SaveACopyOfKilledMessages = true;
    bool UseSMTPRelayWhenComplains = false;
    bool EnableSounds = true;
    bool PopupMessageBoxWhenNewMailComes = true;
    // The default templates, loaded; one that could not be loaded has no description.
    TComplaintsFile ErrorMessageTemplate;
    TComplaintsFile ComplainToUserTemplate;
    TComplaintsFile ComplainToAdminTemplate;
};

// The snapshot as the settings and data files hold it now. Main thread.
TCheckBatchSettings CheckBatchSettingsFromSettings();
