#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <memory>

namespace vendra::update {

// The WinZip AES encryption of a zip member (what 7-Zip and WinZip write for "AES-256"): the
// key, the authentication key and a two-byte password check come from the password and the
// member's salt (PBKDF2 with HMAC-SHA1, 1000 rounds); the data is AES in counter mode with a
// little-endian counter from 1; an HMAC-SHA1 over the encrypted data, cut to 10 bytes, ends
// the member. A member's stored bytes are: salt, password check, encrypted data, code.
class WinZipAesDecryptor {
public:
    static constexpr int CheckBytes = 2;
    static constexpr int CodeBytes = 10;

    // The salt's length for a key of keyBits (128, 192 or 256); 0 for any other.
    static int SaltBytes(int keyBits);

    // header: the salt and the password check, as stored. wrongPassword is set when the
    // password does not give the stored check (then nothing else may be called).
    WinZipAesDecryptor(int keyBits, QByteArrayView password, QByteArrayView header,
                       bool& wrongPassword);
    ~WinZipAesDecryptor();
    WinZipAesDecryptor(const WinZipAesDecryptor&) = delete;
    WinZipAesDecryptor& operator=(const WinZipAesDecryptor&) = delete;

    // Decrypts the next encrypted bytes in place.
    void decrypt(char* data, qsizetype length);
    // True when code is the authentication code of all the encrypted bytes decrypted.
    bool authentic(QByteArrayView code);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace vendra::update
