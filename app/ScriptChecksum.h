#pragma once

#include <QByteArray>
#include <QString>

namespace vendra::app {

// The upgrade script's last line, added when it is scrambled for shipping:
// "%% CHECKSUM SHA-256 " and the hexadecimal SHA-256 of every byte before the line. Readers
// that do not know it take it for a comment ("%%"), so they run the script as before.

// The script with its checksum line (a checksum line it already ends with is replaced).
QByteArray WithScriptChecksum(const QByteArray& script);

// The script without its checksum line. A script that ends with a checksum line that does
// not match (a damaged or cut script) is a FileError naming the file: nothing of it may
// run. A script without the line is taken as it is.
QByteArray VerifiedScript(const QByteArray& script, const QString& path);

} // namespace vendra::app
