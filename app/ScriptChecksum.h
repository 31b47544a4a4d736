#pragma once

#include <QByteArray>
#include <QString>

namespace vendra::app {

// An upgrade script scrambled for shipping is signed: its first line is "%% SIGNED SHA-256"
// and its last line "%% CHECKSUM SHA-256 " followed by the hexadecimal SHA-256 of every byte
// before that line. Readers that do not know them take both for comments ("%%"), so they run
// the script as before. The first line lets a script that was cut short (and so lost its
// checksum line) be told from one that was never signed.

// The script signed (a signature it already has is replaced).
QByteArray WithScriptChecksum(const QByteArray& script);

// The script without its signature lines. A signed script whose checksum line is missing or
// does not match (a damaged or cut script) is a FileError naming the file: nothing of it may
// run. A script without the first line is taken as it is.
QByteArray VerifiedScript(const QByteArray& script, const QString& path);

} // namespace vendra::app
