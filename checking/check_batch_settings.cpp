#include "checking/check_batch_settings.h"

#include "app/settings.h"

TCheckBatchSettings CheckBatchSettingsFromSettings()
{
    TSettings settings;
    TCheckBatchSettings batch;
    batch.MailProxy = MailProxyFromSettings();
    batch.Filters = ReadFilterSettings();
    batch.SaveACopyOfKilledMessages = settings.SaveACopyOfKilledMessages();
    batch.UseSMTPRelayWhenComplains = settings.UseSMTPRelayWhenComplains();
    batch.EnableSounds = settings.EnableSounds();
    batch.PopupMessageBoxWhenNewMailComes = settings.PopupMessageBoxWhenNewMailComes();
    return batch;
}
