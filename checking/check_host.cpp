/*
 * Default thread limit: reads the setting again on every call.
 */
#include "checking/check_host.h"

#include "app/settings.h"

int TCheckHost::MaxCheckingThreadCount() const
{
    return TSettings().MaxCheckingThreadCount();
}
