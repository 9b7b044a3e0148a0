#include "platform/update_signature.h"

#include <sodium.h>

#include <fstream>
#include <iterator>
#include <optional>

namespace {

std::optional<std::string> ReadWholeFile(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

} // namespace

bool VerifyUpdateSignature(const std::string& fileName, const std::string& signatureFileName,
                           const std::string& publicKeyHex)
{
    if (sodium_init() < 0)
        return false;
    unsigned char key[crypto_sign_PUBLICKEYBYTES];
    std::size_t keyLength = 0;
    const char* end = nullptr;
    if (sodium_hex2bin(key, sizeof key, publicKeyHex.data(), publicKeyHex.size(), nullptr, &keyLength, &end) != 0
        || keyLength != sizeof key || end != publicKeyHex.data() + publicKeyHex.size())
        return false;
    std::optional<std::string> signature = ReadWholeFile(signatureFileName);
    if (!signature || signature->size() != crypto_sign_BYTES)
        return false;
    std::optional<std::string> contents = ReadWholeFile(fileName);
    if (!contents)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature->data()),
                                       reinterpret_cast<const unsigned char*>(contents->data()), contents->size(),
                                       key) == 0;
}
