#pragma once

#include <QString>
#include <QStringList>

namespace vendra::update {

// One "File" value of the update manifest: four fields, each followed by "|". A field whose
// "|" is missing reads as empty, and so does every field after it. An optional fifth field,
// after the fourth "|", holds the package's SHA-256 in hex; programs that do not know it
// ignore it.
struct ManifestEntry {
    QString title;
    QString date;
    QString url;
    QString fileName;
    QString sha256; // lower case, or empty when the entry carries none
};

ManifestEntry SplitManifestEntry(const QString& entry);

// A file name that a kind of package is offered under (PackageKind::offeredNames).
bool IsOfferedPackage(const ManifestEntry& entry);

// The most a manifest may hold; a longer one fails its download.
inline constexpr qint64 ManifestLimitBytes = qint64{4} << 20;

// The "File" values of the sections "Update", "NalQuan" and "NetDirect" of a manifest file,
// in this order; an empty text for a missing section or key. Read as an ini file is read
// (the first section and key of a name win, names without regard to case, values trimmed and
// unquoted), line by line: only those values are kept, and a line's text beyond 64 KiB is
// ignored. An UpdateError when the file cannot be read.
QStringList ReadManifestEntries(const QString& iniPath);

// The first name made from pattern (which holds one "%d") with n = 0, 1, 2, ... for which no
// file exists in folder.
QString UniqueTempName(const QString& folder, const QString& pattern);

} // namespace vendra::update
