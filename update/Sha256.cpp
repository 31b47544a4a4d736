/*
 * Wraps an OpenSSL digest context that is created once and reused. A digest runs from reset,
 * through calls of addData, to hexResult.
 */
#include "Sha256.h"

#include <QByteArray>
#include <openssl/evp.h>
#include <stdexcept>

namespace vendra::update {

void Sha256::Free::operator()(evp_md_ctx_st* context) const {
    EVP_MD_CTX_free(context);
}

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
    if (!context_)
        throw std::runtime_error("SHA-256 is not available");
    // A new object is ready for addData without a separate reset.
    reset();
}

void Sha256::reset() {
    if (EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
}

Sha256::~Sha256() = default;

void Sha256::addData(QByteArrayView data) {
    EVP_DigestUpdate(context_.get(), data.data(), static_cast<std::size_t>(data.size()));
}

QString Sha256::hexResult() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Finalizing closes the context, so reset must come before more data is added. For SHA-256
    // length becomes 32, which gives 64 hex digits.
    EVP_DigestFinal_ex(context_.get(), digest, &length);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length)).toHex());
}

} // namespace vendra::update
