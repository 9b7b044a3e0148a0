// Detached signatures of update downloads.
#include "platform/update_signature.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cctype>
#include <cstdio>

namespace {

// Each object generates a fresh Ed25519 key pair with libsodium, so key and other never match.
struct TKeyPair {
    TKeyPair()
    {
        // sodium_init returns 0 on first success and 1 when already set up, so any value from 0 up
        // passes.
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(Public, Secret);
    }
    std::string PublicHex() const
    {
        // Two hex digits per key byte, plus the terminating null that sodium_bin2hex writes.
        char hex[crypto_sign_PUBLICKEYBYTES * 2 + 1];
        sodium_bin2hex(hex, sizeof hex, Public, sizeof Public);
        return hex;
    }
    std::string Sign(const std::string& bytes) const
    {
        unsigned char signature[crypto_sign_BYTES];
        // A detached signature is crypto_sign_BYTES long and does not include the message.
        crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                             Secret);
        return std::string(reinterpret_cast<const char*>(signature), sizeof signature);
    }
    unsigned char Public[crypto_sign_PUBLICKEYBYTES];
    unsigned char Secret[crypto_sign_SECRETKEYBYTES];
};

} // namespace

TEST(UpdateSignature, OnlyTheSignatureOfTheseBytesUnderThisKeyVerifies)
{
    TTempHome home;
    TKeyPair key, other;
    const std::string bytes = "kdmqxfu update bytes";
    // The signature file's path is the update file's path with kSignatureSuffix appended.
    std::string file = home("u.dat"), sig = home("u.dat") + kSignatureSuffix;

    struct Case {
        const char* Name;
        std::string Contents;
        std::string Signature; // empty: no signature file
        std::string PublicKey;
        bool Valid;
    };
    // Flipping one bit of byte 10 keeps the length but breaks the signature.
    std::string flipped = key.Sign(bytes);
    flipped[10] ^= 1;
    // The key is hex text of 64 digits for 32 bytes, and capital digits also verify. A key too
    // short, with extra text or not hex is refused, as is a missing, changed, cut or foreign
    // signature.
    const Case cases[] = {
        {"good", bytes, key.Sign(bytes), key.PublicHex(), true},
        {"key in capitals", bytes, key.Sign(bytes), [&] {
             std::string k = key.PublicHex();
             for (char& c : k)
                 c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             return k;
         }(), true},
        {"no signature file", bytes, "", key.PublicHex(), false},
        {"changed file", bytes + "x", key.Sign(bytes), key.PublicHex(), false},
        {"changed signature", bytes, flipped, key.PublicHex(), false},
        {"cut signature", bytes, key.Sign(bytes).substr(0, 63), key.PublicHex(), false},
        {"signed by another key", bytes, other.Sign(bytes), key.PublicHex(), false},
        {"no key configured", bytes, key.Sign(bytes), "", false},
        {"key too short", bytes, key.Sign(bytes), key.PublicHex().substr(0, 62), false},
        {"key with trailing text", bytes, key.Sign(bytes), key.PublicHex() + "00", false},
        {"key not hex", bytes, key.Sign(bytes), std::string(64, 'g'), false},
    };
    for (const Case& c : cases) {
        WriteFileBytes(file, c.Contents);
        // Removed each round so the no-signature case cannot see a file left by an earlier case.
        std::remove(sig.c_str());
        if (!c.Signature.empty())
            WriteFileBytes(sig, c.Signature);
        EXPECT_EQ(VerifyUpdateSignature(file, sig, c.PublicKey), c.Valid) << c.Name;
    }
    // A missing update file fails even with the last round's signature file and the right key.
    EXPECT_FALSE(VerifyUpdateSignature(home("missing.dat"), sig, key.PublicHex()));
}
