#pragma once

// Creates Data/, Data/Mail/, Data/Mail/Attachments/, Data/Complaints/, Sounds/ and
// Updates/ under the home, parents first; failures are ignored. The data folder is
// private to the user (it holds credentials).
void CreateFolders();

// Copies a module waiting in Updates/ over the home's module and deletes the waiting
// copy when the copy succeeded; failures leave both for the next start. True only when
// both succeeded; false when nothing was waiting.
bool InstallWaitingFiltersModule();
