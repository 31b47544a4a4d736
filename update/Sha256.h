#pragma once

#include <QByteArrayView>
#include <QString>
#include <memory>

struct evp_md_ctx_st;

namespace vendra::update {

// The one SHA-256 of the program and its tools, fed piece by piece, through OpenSSL's
// libcrypto: it uses the processor's SHA instructions, so checking a package costs little
// beside its download (Qt's own digest is several times slower than the network on loopback).
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void addData(QByteArrayView data);
    // Starts a new digest.
    void reset();
    // Lower-case hex; ends the digest.
    QString hexResult();

private:
    struct Free {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, Free> context_;
};

} // namespace vendra::update
