#pragma once

#include "Failure.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>

struct zip;

namespace vendra::update {

// A password-protected zip archive opened for reading (traditional PKWARE encryption or
// WinZip AES with keys of 128, 192 or 256 bits; a member stored without encryption reads as
// well). Members are named with "/"; an archive
// made on Windows may store "\" instead, and either is found. Names are otherwise exact.
class ZipArchive {
public:
    ZipArchive(const QString& path, const QByteArray& password);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    bool contains(const QString& member) const;
    // Fails with a clear error when the member is missing or stored more than once.
    void require(const QString& member) const { indexOf(member); }
    // The size that the archive's directory claims for the member: a hint for checking the
    // free space, never a bound (a header may lie).
    qint64 claimedSize(const QString& member) const;
    // Writes the member's content to target, replacing a file of that name, and gives it the
    // member's modification time; returns the bytes written. The target is the caller's path:
    // nothing of the member's stored name (folders, "..") takes part in where it is written.
    // More than maxBytes of content, less than keepFreeBytes left free on the target's disk,
    // or a file that is not written completely (a full disk), is an ImportError: tooLarge or
    // the reason; the target may then hold a part of the member. Messages name
    // the package and the member, not the target.
    qint64 extract(const QString& member, const QString& target, qint64 maxBytes,
                   const Failure& tooLarge, qint64 keepFreeBytes = 0) const;

private:
    unsigned long long indexOf(const QString& member) const;
    // An ImportError: reason, of this package and member.
    [[noreturn]] void fail(const QString& member, Failure reason) const;

    QString path_;
    QByteArray password_;
    ::zip* zip_ = nullptr;
    // Stored names with "\" turned into "/"; a name that occurs twice maps to no index.
    std::map<QString, std::optional<unsigned long long>> members_;
};

} // namespace vendra::update
