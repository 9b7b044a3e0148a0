#include "app/mime_library.h"

#include <gmime/gmime.h>

void InitMimeLibrary()
{
    static const bool initialised = [] {
        g_mime_init();
        return true;
    }();
    (void)initialised;
}
