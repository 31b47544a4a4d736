/*
 * Decrypts a stream in place with AES in counter mode while computing an HMAC-SHA1 over its
 * encrypted bytes. The constructor derives the keys and reports a wrong password, decrypt takes
 * the data chunk by chunk, and authentic compares the final code. The counter, the unused key
 * stream and the running HMAC live in State between calls, so chunks must come in their original
 * order, but may have any length. After a wrong password the object has no HMAC context and must
 * not be used for decrypting.
 */
#include "WinZipAes.h"

#include <QtGlobal>
#include <algorithm>
#include <array>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <stdexcept>
#include <vector>

namespace vendra::update {
namespace {

// PBKDF2 iterations. The count is part of the format: another one gives other keys, and the right
// password would be reported as wrong.
constexpr int Rounds = 1000;
constexpr int BlockBytes = 16;

// ECB serves only to encrypt counter blocks. OpenSSL's own CTR mode counts from the last byte,
// nextCounter from the first, so the two give different key streams.
const EVP_CIPHER* cipherFor(int keyBits) {
    switch (keyBits) {
    case 128:
        return EVP_aes_128_ecb();
    case 192:
        return EVP_aes_192_ecb();
    case 256:
        return EVP_aes_256_ecb();
    default:
        return nullptr;
    }
}

struct CipherFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
struct MacFree {
    void operator()(EVP_MAC* mac) const { EVP_MAC_free(mac); }
};
struct MacContextFree {
    void operator()(EVP_MAC_CTX* context) const { EVP_MAC_CTX_free(context); }
};

[[noreturn]] void cryptoFailure() {
    throw std::runtime_error("the AES decryption could not be set up");
}

} // namespace

struct WinZipAesDecryptor::State {
    std::unique_ptr<EVP_CIPHER_CTX, CipherFree> cipher{EVP_CIPHER_CTX_new()};
    std::unique_ptr<EVP_MAC, MacFree> mac{EVP_MAC_fetch(nullptr, "HMAC", nullptr)};
    std::unique_ptr<EVP_MAC_CTX, MacContextFree> code;
    std::array<unsigned char, BlockBytes> counter{};
    std::array<unsigned char, BlockBytes> stream{};
    // Starting at BlockBytes means that nothing is left over, so the first decrypt begins with a
    // new counter block.
    int used = BlockBytes; // bytes of stream already taken
    std::vector<unsigned char> counters;
    std::vector<unsigned char> streams;

    // Adds one with the lowest byte first, carrying on overflow: FF 00 becomes 00 01. It runs
    // before each use, so the first block encrypted is 01 followed by zeros.
    void nextCounter() {
        for (unsigned char& byte : counter)
            if (++byte != 0)
                break;
    }
};

// Half the key length: 8, 12 or 16 bytes; 0 marks a key size that is not supported.
int WinZipAesDecryptor::SaltBytes(int keyBits) {
    return keyBits == 128 || keyBits == 192 || keyBits == 256 ? keyBits / 16 : 0;
}

WinZipAesDecryptor::WinZipAesDecryptor(int keyBits, QByteArrayView password, QByteArrayView header,
                                       bool& wrongPassword)
    : state_(std::make_unique<State>()) {
    const EVP_CIPHER* cipher = cipherFor(keyBits);
    const int saltBytes = SaltBytes(keyBits);
    if (!cipher || header.size() != saltBytes + CheckBytes || !state_->cipher || !state_->mac)
        cryptoFailure();
    const int keyBytes = keyBits / 8;
    // One derivation yields the AES key, the HMAC key and the check bytes, in that order. For 256
    // bits they start at 0, 32 and 64.
    std::vector<unsigned char> keys(2 * keyBytes + CheckBytes);
    if (PKCS5_PBKDF2_HMAC_SHA1(password.data(), int(password.size()),
                               reinterpret_cast<const unsigned char*>(header.data()), saltBytes,
                               Rounds, int(keys.size()), keys.data()) != 1)
        cryptoFailure();
    // The header holds the salt, then the check bytes. They are too few to prove the password, as
    // another one can match by chance; authentic gives the real answer.
    wrongPassword =
        CRYPTO_memcmp(keys.data() + 2 * keyBytes, header.data() + saltBytes, CheckBytes) != 0;
    if (wrongPassword)
        return;
    if (EVP_EncryptInit_ex(state_->cipher.get(), cipher, nullptr, keys.data(), nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(state_->cipher.get(), 0) != 1)
        cryptoFailure();
    state_->code.reset(EVP_MAC_CTX_new(state_->mac.get()));
    // The parameter takes a writable char pointer, hence an array; length 0 lets OpenSSL measure
    // the string.
    char digest[] = "SHA1";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                 OSSL_PARAM_construct_end()};
    if (!state_->code ||
        EVP_MAC_init(state_->code.get(), keys.data() + keyBytes, keyBytes, params) != 1)
        cryptoFailure();
    OPENSSL_cleanse(keys.data(), keys.size());
}

WinZipAesDecryptor::~WinZipAesDecryptor() = default;

void WinZipAesDecryptor::decrypt(char* data, qsizetype length) {
    State& s = *state_;
    if (length <= 0)
        return;
    // The code covers the encrypted bytes, so this must come before the XOR below overwrites them.
    if (EVP_MAC_update(s.code.get(), reinterpret_cast<const unsigned char*>(data),
                       std::size_t(length)) != 1)
        cryptoFailure();
    // A first chunk of 40 bytes takes two whole blocks and 8 bytes of a third, leaving used at 8.
    // A next chunk of 10 takes the other 8, then 2 from a fourth block.
    qsizetype at = 0;
    // What is left of the last block's key stream.
    while (at < length && s.used < BlockBytes)
        data[at++] ^= char(s.stream[s.used++]);
    // Whole blocks, their counters encrypted in one call.
    const qsizetype blocks = (length - at) / BlockBytes;
    if (blocks > 0) {
        s.counters.resize(std::size_t(blocks * BlockBytes));
        s.streams.resize(s.counters.size());
        for (qsizetype b = 0; b < blocks; ++b) {
            s.nextCounter();
            std::copy(s.counter.begin(), s.counter.end(), s.counters.begin() + b * BlockBytes);
        }
        int out = 0;
        if (EVP_EncryptUpdate(s.cipher.get(), s.streams.data(), &out, s.counters.data(),
                              int(s.counters.size())) != 1 ||
            out != int(s.counters.size()))
            cryptoFailure();
        for (std::size_t i = 0; i < s.streams.size(); ++i)
            data[at++] ^= char(s.streams[i]);
    }
    // A last, partial block.
    if (at < length) {
        s.nextCounter();
        int out = 0;
        if (EVP_EncryptUpdate(s.cipher.get(), s.stream.data(), &out, s.counter.data(),
                              BlockBytes) != 1 ||
            out != BlockBytes)
            cryptoFailure();
        s.used = 0;
        while (at < length)
            data[at++] ^= char(s.stream[s.used++]);
    }
}

// Finishes the HMAC, so call it once, after the last decrypt.
bool WinZipAesDecryptor::authentic(QByteArrayView code) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    std::size_t length = 0;
    if (EVP_MAC_final(state_->code.get(), digest, &length, sizeof digest) != 1)
        cryptoFailure();
    // Only the first CodeBytes of the digest are stored with the data. The size is tested first,
    // so the comparison cannot read past a short code.
    return code.size() == CodeBytes && length >= std::size_t(CodeBytes) &&
           CRYPTO_memcmp(digest, code.data(), CodeBytes) == 0;
}

} // namespace vendra::update
