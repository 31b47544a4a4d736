#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>
#include <vector>

namespace vendra::update {

class PackageWriteError : public std::runtime_error {
public:
    explicit PackageWriteError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

struct PackageMember {
    // The name in the archive exactly as the import looks it up, e.g. "DATA\\groups".
    QString name;
    QByteArray content;
};

// How a package's members are encrypted: the traditional PKWARE password encryption, the one
// every zip reader understands, or WinZip AES with a 256-bit key, which the program, 7-Zip
// and WinZip read (Info-ZIP's unzip does not) and which, unlike the traditional one, a known
// part of the content does not break.
enum class PackageEncryption { Traditional, Aes256 };

// Writes a zip archive whose members are compressed and encrypted with the password. Members
// are marked as written on a FAT file system, as the supplier's Windows tools did, so that
// readers treat a backslash in a name as a folder separator. The file at `path` is replaced
// only once the archive is complete; on failure it stays as it was.
void WritePackage(const QString& path, const QByteArray& password,
                  const std::vector<PackageMember>& members,
                  PackageEncryption encryption = PackageEncryption::Traditional);

} // namespace vendra::update
