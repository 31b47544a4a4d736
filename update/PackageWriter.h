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

// Writes a zip archive whose members are compressed and encrypted with the traditional PKWARE
// password encryption, the one every zip reader understands. Members are marked as written on
// a FAT file system, as the supplier's Windows tools did, so that readers treat a backslash in
// a name as a folder separator. The file at `path` is replaced only once the archive is
// complete; on failure it stays as it was.
void WritePackage(const QString& path, const QByteArray& password,
                  const std::vector<PackageMember>& members);

} // namespace vendra::update
