#pragma once
#include "checking/mail_proxy.h"
#include "filtering/filter_evaluation.h"

// The settings a check thread reads, taken once at the start of a batch so that every
// thread of the batch works with the same values.
struct TCheckBatchSettings {
    TMailProxy MailProxy;
    TFilterSettings Filters; // its NeverKill and NeverSend are the never-kill switches
    bool SaveACopyOfKilledMessages = true;
    bool UseSMTPRelayWhenComplains = false;
    bool EnableSounds = true;
    bool PopupMessageBoxWhenNewMailComes = true;
};

// The snapshot as the settings and data files hold it now. Main thread.
TCheckBatchSettings CheckBatchSettingsFromSettings();
