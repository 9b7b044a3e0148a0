#pragma once

class TAccountMap;

// The file work at the end of a run, once the checks have stopped: the deleted and
// killed folders emptied when the settings ask for it, and every inbox, UIDL, accounts
// and programs file compacted when its share of removed records reached
// RequireCompressingRatio. Counts are written into each inbox header.
void TidyFilesOnExit(TAccountMap& accounts);
