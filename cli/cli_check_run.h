#pragma once
#include "checking/check_account_paras.h"

#include <vector>

// Runs check requests the way the main window hands them over, printing status and log
// lines as TCliCheckHost does and the batch summary last as =<TAB>TEXT. Ctrl-C asks the
// running work to stop. Needs the home locked; makes its own QCoreApplication. Returns
// the exit code: kExitOk when every request ended without failure.
int RunCheckRequests(const std::vector<TCheckAccountParas>& requests);
