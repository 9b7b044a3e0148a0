#pragma once
#include <string>

// Detached Ed25519 signatures (libsodium) of the files the update server publishes. The
// signature of a file lies beside it, at the same address with this suffix, and holds
// the 64 signature bytes; the public key is the setting UpdatePublicKey, 32 bytes written
// as 64 hexadecimal digits.
inline constexpr char kSignatureSuffix[] = ".sig";

// True only when the signature file holds a valid signature of the file's bytes under
// the key; false for a missing or unreadable file, a malformed key or signature.
bool VerifyUpdateSignature(const std::string& fileName, const std::string& signatureFileName,
                           const std::string& publicKeyHex);
