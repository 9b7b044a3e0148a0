#pragma once
#include "app/file_stream.h"

#include <string>

// A password field of n bytes in a record, where the password lives in its place (see
// app/password_store.h): the scrambled text, or, for a password kept in the desktop
// keyring, an empty text followed by the marker kKeyringMarker in the padding (a reader
// that knows nothing of it sees an empty password). The field keeps its size and place.
inline constexpr char kKeyringMarker[] = "keyring";

struct TPasswordField {
    std::string Text;
    bool InKeyring = false; // the file marks it as kept in the keyring
};

// item names the password in the keyring ("account/3/incoming").
TPasswordField ReadPasswordField(TFileStream& stream, int n, const std::string& item);
// Writes the password to its place and updates field.InKeyring. A password the file
// marks as kept in a keyring that does not answer, read as empty, keeps its marker.
void WritePasswordField(TFileStream& stream, TPasswordField& field, int n, const std::string& item);
