#include "ScriptChecksum.h"

#include "app/FileIo.h"

#include <QCryptographicHash>
#include <QDir>
#include <algorithm>

namespace vendra::app {
namespace {

const QByteArray Marker = "%% CHECKSUM SHA-256 ";

// Where the script's last line starts, when that line is a checksum line; -1 otherwise.
qsizetype checksumLineStart(const QByteArray& script) {
    qsizetype end = script.size();
    while (end > 0 && (script[end - 1] == '\n' || script[end - 1] == '\r'))
        --end;
    if (end == 0)
        return -1;
    const qsizetype start = script.lastIndexOf('\n', end - 1) + 1;
    const qsizetype afterCr = std::max(start, script.lastIndexOf('\r', end - 1) + 1);
    return QByteArrayView(script).sliced(afterCr).startsWith(Marker) ? afterCr : -1;
}

QByteArray checksumOf(QByteArrayView bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

} // namespace

QByteArray WithScriptChecksum(const QByteArray& script) {
    const qsizetype existing = checksumLineStart(script);
    QByteArray body = existing >= 0 ? script.left(existing) : script;
    if (!body.isEmpty() && !body.endsWith('\n') && !body.endsWith('\r'))
        body += "\r\n";
    return body + Marker + checksumOf(body) + "\r\n";
}

QByteArray VerifiedScript(const QByteArray& script, const QString& path) {
    const qsizetype start = checksumLineStart(script);
    if (start < 0)
        return script;
    const QByteArray body = script.left(start);
    const QByteArray stated = script.mid(start + Marker.size()).trimmed();
    if (stated != checksumOf(body))
        throw FileError(QStringLiteral("The upgrade script \"%1\" is damaged: its content does not "
                                       "match its checksum. Nothing of it was applied.")
                            .arg(QDir::toNativeSeparators(path)));
    return body;
}

} // namespace vendra::app
