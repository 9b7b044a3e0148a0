/*
 * Reads and writes a fixed-size password field in one of two forms: the scrambled text, or a zero
 * first byte followed by kKeyringMarker when the password lives in the keyring. Reading picks the
 * form by checking for the marker. Writing asks the keyring first and falls back to the scrambled
 * text, forgetting the keyring copy once the field moves out of it.
 */
#include "storage/password_field.h"

#include "app/password_store.h"
#include "app/scrambler.h"
#include "storage/fixed_text.h"

#include <cstring>
#include <vector>

namespace {

// Length of the marker without its terminating zero.
constexpr std::size_t kMarkerLength = sizeof(kKeyringMarker) - 1;

bool HoldsMarker(const std::vector<char>& field)
{
    // A zero first byte means an empty text, so a non-empty scrambled password can never read as
    // marked; at least one byte must follow the marker.
    return field.size() > kMarkerLength + 1 && field[0] == '\0'
           && std::memcmp(field.data() + 1, kKeyringMarker, kMarkerLength) == 0;
}

} // namespace

TPasswordField ReadPasswordField(TFileStream& stream, int n, const std::string& item)
{
    std::vector<char> field(static_cast<std::size_t>(n), '\0');
    stream.ReadBytes(field.data(), field.size());
    if (!HoldsMarker(field)) {
        // Forcing a zero into the last byte keeps the std::string built below inside the buffer.
        field.back() = '\0';
        UnscrambleText(field.data(), ScrambleKey(), -1);
        return {std::string(field.data()), false};
    }
    // A keyring with no entry for item yields an empty text that is still flagged InKeyring.
    return {PasswordFromKeyring(item).value_or(std::string()), true};
}

void WritePasswordField(TFileStream& stream, TPasswordField& field, int n, const std::string& item)
{
    const bool wasInKeyring = field.InKeyring;
    // A marked field read as empty while the keyring is missing keeps its marker, so an empty
    // password is not written over it.
    const bool unreachable = wasInKeyring && field.Text.empty() && KeyringMissing();
    field.InKeyring = unreachable || KeepPasswordInKeyring(item, field.Text);
    if (!field.InKeyring) {
        WriteScrambledText(stream, field.Text, n);
        // The keyring copy is dropped only after the text has been written to the file.
        if (wasInKeyring)
            ForgetKeyringPassword(item);
        return;
    }
    // Zero byte, then marker, then zero padding, filling the same n bytes as the text form.
    std::vector<char> bytes(static_cast<std::size_t>(n), '\0');
    std::memcpy(bytes.data() + 1, kKeyringMarker, kMarkerLength);
    stream.WriteBytes(bytes.data(), bytes.size());
}
