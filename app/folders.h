#pragma once

// Creates Data/, Data/Mail/, Data/Mail/Attachments/, Data/Complaints/, Sounds/ and
// Updates/ under the home, parents first; failures are ignored. The data folder is
// private to the user (it holds credentials).
void CreateFolders();

// Copies a module waiting in Updates/ over the home's module and deletes the waiting
// copy when the copy succeeded; failures leave both for the next start. True only when
// both succeeded; false when nothing was waiting. A module that the loader would refuse
// (it or Updates/ writable by others, or owned by another user), or whose signature
// beside it (Filters.so.sig, kept by the update run) does not verify under the setting
// UpdatePublicKey, is not installed.
bool InstallWaitingFiltersModule();
