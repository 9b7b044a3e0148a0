// sign-update: signs the files a maintainer publishes on the update server.
//   sign-update --new-key SECRET-KEY-FILE   makes a key pair: the secret key goes to the
//                                           new file (mode 0600), the public key, for the
//                                           setting UpdatePublicKey, to standard output
//   sign-update SECRET-KEY-FILE FILE...     writes FILE.sig beside each file
#include "platform/update_signature.h"

#include <sodium.h>

#include <cctype>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char kUsage[] = "usage: sign-update --new-key SECRET-KEY-FILE | sign-update SECRET-KEY-FILE FILE...";

// Prints the message with the tool's prefix and returns 1, the failure status; a usage error in
// main returns 2 instead.
int Fail(const std::string& text)
{
    std::cerr << "sign-update: " << text << std::endl;
    return 1;
}

// sodium_bin2hex writes a terminating NUL, so the buffer holds one byte more than the 2*size
// digits and pop_back removes it; 32 bytes give 64 characters.
std::string Hex(const unsigned char* bytes, std::size_t size)
{
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, size);
    hex.pop_back();
    return hex;
}

// Reading to the end sets eofbit and failbit, so only badbit counts as a read error.
bool ReadFile(const std::string& name, std::string& bytes)
{
    std::ifstream in(name, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The secret key is created private and never replaces an existing file.
int NewKey(const std::string& keyFile)
{
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);
    // Once the raw bytes are wiped, the secret key exists in memory only as this hex text.
    std::string text = Hex(secretKey, sizeof secretKey) + "\n";
    sodium_memzero(secretKey, sizeof secretKey);
    // O_EXCL makes open fail when the file exists, so an earlier key file is never overwritten;
    // mode 0600 is further reduced by the umask.
    int fd = open(keyFile.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return Fail("cannot create " + keyFile + " (it must not exist yet)");
    // A short write counts as a failure. The hex text is wiped before the result is checked, so it
    // is cleared on both paths.
    bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    sodium_memzero(text.data(), text.size());
    if (close(fd) != 0 || !written)
        return Fail("cannot write " + keyFile);
    // The public key is printed only after the secret key has been stored.
    std::cout << Hex(publicKey, sizeof publicKey) << std::endl;
    return 0;
}

bool ReadSecretKey(const std::string& keyFile, unsigned char (&secretKey)[crypto_sign_SECRETKEYBYTES])
{
    std::string text;
    if (!ReadFile(keyFile, text))
        return false;
    // Trailing whitespace, such as the newline NewKey writes, is stripped because sodium_hex2bin
    // gets no characters to ignore.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    std::size_t length = 0;
    // The decoded length must equal the key size exactly, so a truncated key file is refused.
    bool ok = sodium_hex2bin(secretKey, sizeof secretKey, text.data(), text.size(), nullptr, &length, nullptr) == 0
           && length == sizeof secretKey;
    sodium_memzero(text.data(), text.size());
    return ok;
}

int Sign(const std::string& keyFile, const std::vector<std::string>& files)
{
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    if (!ReadSecretKey(keyFile, secretKey))
        return Fail("cannot read a secret key from " + keyFile);
    int result = 0;
    // A file that cannot be read or signed sets the result to 1, but the remaining files are still
    // processed.
    for (const std::string& name : files) {
        std::string bytes;
        if (!ReadFile(name, bytes)) {
            result = Fail("cannot read " + name);
            continue;
        }
        unsigned char signature[crypto_sign_BYTES];
        // The detached signature covers the file's exact bytes and leaves the file itself
        // unchanged.
        crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                             secretKey);
        std::ofstream out(name + kSignatureSuffix, std::ios::binary | std::ios::trunc);
        if (!out.write(reinterpret_cast<const char*>(signature), sizeof signature) || !out.flush())
            result = Fail("cannot write " + name + kSignatureSuffix);
    }
    sodium_memzero(secretKey, sizeof secretKey);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    // libsodium must be initialised before any other of its calls.
    if (sodium_init() < 0)
        return Fail("libsodium cannot start");
    if (args.size() == 2 && args[0] == "--new-key")
        return NewKey(args[1]);
    // Signing needs a key file and at least one file, and the first argument must not start with
    // "--", so a mistyped option is not taken as a key file. Anything else gets the usage text and
    // exit code 2.
    if (args.size() >= 2 && args[0].rfind("--", 0) != 0)
        return Sign(args[0], std::vector<std::string>(args.begin() + 1, args.end()));
    std::cerr << kUsage << std::endl;
    return 2;
}
