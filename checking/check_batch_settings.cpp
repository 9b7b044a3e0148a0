/*
 * Builds the snapshot a batch's check threads read: mail proxy, filter settings, rules compiled
 * from the filters file, four option flags from the settings, and the three default templates
 * loaded from their configured paths.
 */
#include "checking/check_batch_settings.h"

#include "app/settings.h"
#include "filtering/filters_file.h"

namespace {

TComplaintsFile LoadedTemplate(const std::string& path)
{
    // The outcome of Load is not checked here; the returned object carries whatever Load made of
    // the file.
    TComplaintsFile file(path);
    file.Load();
    return file;
}

} // namespace

TCheckBatchSettings CheckBatchSettingsFromSettings()
{
    TSettings settings;
    TCheckBatchSettings batch;
    batch.MailProxy = MailProxyFromSettings();
    batch.Filters = ReadFilterSettings();
    {
        // The filters file is open only inside this block, while the rules are compiled.
        TFiltersFile file;
        batch.Rules = TCompiledFilters::Of(file);
    }
    batch.SaveACopyOfKilledMessages = settings.SaveACopyOfKilledMessages();
    batch.UseSMTPRelayWhenComplains = settings.UseSMTPRelayWhenComplains();
    batch.EnableSounds = settings.EnableSounds();
    batch.PopupMessageBoxWhenNewMailComes = settings.PopupMessageBoxWhenNewMailComes();
    batch.ErrorMessageTemplate = LoadedTemplate(settings.DefaultSendErrorMessageFilePathName());
    batch.ComplainToUserTemplate = LoadedTemplate(settings.DefaultComplainToUserMessageFilePathName());
    batch.ComplainToAdminTemplate = LoadedTemplate(settings.DefaultComplainToAdminMessageFilePathName());
    return batch;
}
