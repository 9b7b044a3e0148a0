#pragma once
#include <functional>
#include <optional>
#include <string>

// Where the home's stored passwords live: scrambled in its files, as the file formats
// define, or in the desktop keyring, the files then holding an empty password and a
// marker. The place follows the setting PasswordsInKeyring and whether a Secret Service
// answers; it is decided when the home is set up, and again when the setting changes.
// Callers read and write passwords through the record and settings classes, which ask
// this interface; they never know the place.

enum class TPasswordPlace { Files, Keyring };

// The keyring when wanted and a Secret Service answers, else the files.
void DecidePasswordPlace(bool keyringWanted);
TPasswordPlace PasswordPlace();
// The keyring is wanted but no Secret Service answered: passwords kept there cannot be
// read, and new ones go into the files.
bool KeyringMissing();

// Items name one stored password of the home: "account/3/incoming",
// "setting/ProxyPassword".
// Keeps a password in the keyring when that is the place and it is not empty; false:
// it belongs in the file (an empty one is also removed from the keyring).
bool KeepPasswordInKeyring(const std::string& item, const std::string& password);
// The password of an item the file marks as kept in the keyring; no value when the
// keyring cannot give it.
std::optional<std::string> PasswordFromKeyring(const std::string& item);
// Removes an item from the keyring: its password moved into the file, or its account
// was removed.
void ForgetKeyringPassword(const std::string& item);

// Where a host shows the two notices, each once per home (setting PasswordsNotice): the
// first password kept in the keyring, and the first one kept in the files because no
// keyring answered. Called on the thread that wrote the password.
void SetPasswordNoticeHandler(std::function<void(const std::string& text)> handler);
