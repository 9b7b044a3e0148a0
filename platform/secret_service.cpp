/*
 * Wraps the libsecret synchronous password calls around one schema with two string attributes,
 * "home" and "item", which carry the folder and item of every call. Each function passes its own
 * GError, which Failed frees and turns into the result, so no error object outlives a call.
 */
#include "platform/secret_service.h"

#include <libsecret/secret.h>

namespace {

const SecretSchema* Schema()
{
    // Built once on first use; the zeroed remaining attribute entries end the attribute list.
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "quorvix.Password";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"home", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"item", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

// Takes the error of a call; true when there was one.
bool Failed(GError* error)
{
    if (!error)
        return false;
    g_error_free(error);
    return true;
}

} // namespace

bool SecretServiceAnswers()
{
    // A look-up of an item that is never stored: the service answers "none", while no
    // bus or no service is an error.
    GError* error = nullptr;
    // A secret that is found is freed unread; only the error decides the answer.
    gchar* secret = secret_password_lookup_sync(Schema(), nullptr, &error, "home", "", "item", "", nullptr);
    secret_password_free(secret);
    return !Failed(error);
}

bool StoreSecret(const std::string& folder, const std::string& item, const std::string& label,
                 const std::string& secret)
{
    GError* error = nullptr;
    const gboolean stored = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                       secret.c_str(), nullptr, &error, "home", folder.c_str(),
                                                       "item", item.c_str(), nullptr);
    // Success needs both no error and a true result from the store.
    return !Failed(error) && stored;
}

std::optional<std::string> LookUpSecret(const std::string& folder, const std::string& item)
{
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(Schema(), nullptr, &error, "home", folder.c_str(), "item",
                                                item.c_str(), nullptr);
    if (Failed(error) || !secret)
        return std::nullopt;
    // The secret is copied into the std::string before the libsecret buffer is freed.
    std::string text(secret);
    secret_password_free(secret);
    return text;
}

bool ClearSecret(const std::string& folder, const std::string& item)
{
    GError* error = nullptr;
    // The call's own result is ignored; only an error makes this false.
    secret_password_clear_sync(Schema(), nullptr, &error, "home", folder.c_str(), "item", item.c_str(), nullptr);
    return !Failed(error);
}
