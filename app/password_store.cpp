/*
 * Decides once whether passwords live in the desktop keyring or in files. It stores, looks up and
 * clears keyring items keyed by the canonical home folder, converting texts to and from UTF-8
 * around each keyring call. A notice reaches the handler only when the notice kind recorded in the
 * settings changes.
 */
#include "app/password_store.h"

#include "app/app_info.h"
#include "app/settings.h"
#include "app/string_table.h"
#include "platform/codec.h"
#include "platform/home_folder.h"
#include "platform/secret_service.h"

#include <atomic>

namespace {

std::atomic<TPasswordPlace> gPlace{TPasswordPlace::Files};
std::atomic<bool> gKeyringMissing{false};
std::function<void(const std::string&)> gNoticeHandler;

enum TNotice { kNoNotice = 0, kKeyringNotice = 1, kFilesNotice = 2 };

// The last notice shown is kept in the settings, so the same notice is not repeated in later runs,
// while a different one replaces it.
void NoteOnce(TNotice notice)
{
    TSettings settings;
    if (settings.PasswordsNotice() == notice)
        return;
    settings.SetPasswordsNotice(notice);
    if (gNoticeHandler)
        gNoticeHandler(LoadNamedText(notice == kKeyringNotice ? "PasswordsInKeyring" : "PasswordsNoKeyring"));
}

// The keyring's items of this home, however its path is spelt.
std::string HomeKey()
{
    return CanonicalFolder(AppInfo().Folder);
}

} // namespace

void DecidePasswordPlace(bool keyringWanted)
{
    // The keyring is used only when it is wanted and answers. gKeyringMissing marks the case where
    // it was wanted but did not answer.
    const bool answers = keyringWanted && SecretServiceAnswers();
    gPlace = answers ? TPasswordPlace::Keyring : TPasswordPlace::Files;
    gKeyringMissing = keyringWanted && !answers;
}

TPasswordPlace PasswordPlace()
{
    return gPlace.load();
}

bool KeyringMissing()
{
    return gKeyringMissing.load();
}

bool KeepPasswordInKeyring(const std::string& item, const std::string& password)
{
    if (PasswordPlace() != TPasswordPlace::Keyring) {
        // Falling back to files while the keyring was wanted is noted, but only for a non-empty
        // password.
        if (KeyringMissing() && !password.empty())
            NoteOnce(kFilesNotice);
        return false;
    }
    if (password.empty()) {
        // An empty password removes the keyring item and reports false.
        ClearSecret(HomeKey(), item);
        return false;
    }
    // The label carries the home folder, so items from different homes can be told apart in the
    // keyring.
    if (!StoreSecret(HomeKey(), item, "Quorvix " + item + " (" + CodePageToUtf8(AppInfo().Folder) + ")",
                     CodePageToUtf8(password)))
        return false;
    NoteOnce(kKeyringNotice);
    return true;
}

std::optional<std::string> PasswordFromKeyring(const std::string& item)
{
    // When the keyring was wanted but did not answer, no lookup is attempted.
    if (KeyringMissing())
        return std::nullopt;
    std::optional<std::string> secret = LookUpSecret(HomeKey(), item);
    if (!secret)
        return std::nullopt;
    return Utf8ToCodePage(*secret);
}

void SetPasswordNoticeHandler(std::function<void(const std::string& text)> handler)
{
    gNoticeHandler = std::move(handler);
}

void ForgetKeyringPassword(const std::string& item)
{
    if (!KeyringMissing())
        ClearSecret(HomeKey(), item);
}
