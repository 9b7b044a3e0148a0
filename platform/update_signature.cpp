/*
 * Checks a detached Ed25519 signature with libsodium. The hex key must decode to exactly the
 * public-key size with no characters left over, and the signature file must hold exactly the
 * signature size. The whole file is then read into memory and verified in one call.
 */
#include "platform/update_signature.h"

#include "app/utilities.h"

#include <sodium.h>

bool VerifyUpdateSignature(const std::string& fileName, const std::string& signatureFileName,
                           const std::string& publicKeyHex)
{
    // sodium_init may be called repeatedly; only a negative result is failure.
    if (sodium_init() < 0)
        return false;
    unsigned char key[crypto_sign_PUBLICKEYBYTES];
    std::size_t keyLength = 0;
    const char* end = nullptr;
    if (sodium_hex2bin(key, sizeof key, publicKeyHex.data(), publicKeyHex.size(), nullptr, &keyLength, &end) != 0
        || keyLength != sizeof key || end != publicKeyHex.data() + publicKeyHex.size())
        return false;
    std::string signature, contents;
    if (!ReadWholeFile(signatureFileName, signature) || signature.size() != crypto_sign_BYTES)
        return false;
    if (!ReadWholeFile(fileName, contents))
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       reinterpret_cast<const unsigned char*>(contents.data()), contents.size(),
                                       key) == 0;
}
