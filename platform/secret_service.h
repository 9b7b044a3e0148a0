#pragma once
#include <optional>
#include <string>

// The desktop keyring, reached through the Secret Service on the session bus
// (libsecret). Items are named by a folder (the home they belong to) and an item name;
// secrets are UTF-8 text. Every call blocks until the service answers, and is safe on
// any thread.

// Whether a Secret Service answers on the session bus now.
bool SecretServiceAnswers();
// Stores (or replaces) an item in the default collection; false when the service failed.
bool StoreSecret(const std::string& folder, const std::string& item, const std::string& label,
                 const std::string& secret);
// The secret of an item; no value when there is none or the service failed.
std::optional<std::string> LookUpSecret(const std::string& folder, const std::string& item);
// Removes an item; true also when there was none.
bool ClearSecret(const std::string& folder, const std::string& item);
