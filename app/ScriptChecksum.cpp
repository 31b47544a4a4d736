/*
 * Wraps a script between a marker line and a closing SHA-256 line, and takes the wrapping off
 * again once the digest matches. Both directions find the two lines through the same helpers, and
 * the digest covers the marker line as well as the script's own text. Signing first removes what
 * an earlier signing added, so the lines do not pile up.
 */
#include "ScriptChecksum.h"

#include "app/FileIo.h"

#include <QCryptographicHash>
#include <QDir>
#include <algorithm>

namespace vendra::app {
namespace {

const QByteArray SignedLine = "%% SIGNED SHA-256";
const QByteArray ChecksumMarker = "%% CHECKSUM SHA-256 ";

// Where the second line starts.
qsizetype afterFirstLine(const QByteArray& script) {
    qsizetype end =
        std::find_if(script.begin(), script.end(), [](char c) { return c == '\n' || c == '\r'; }) -
        script.begin();
    // CR LF counts as one break. Without any break the result is the script's size.
    if (end < script.size())
        end += script.mid(end, 2) == "\r\n" ? 2 : 1;
    return end;
}

bool isSigned(const QByteArray& script) {
    return script.left(afterFirstLine(script)).trimmed() == SignedLine;
}

// Where the script's last line starts, when that line is a checksum line; -1 otherwise.
qsizetype checksumLineStart(const QByteArray& script) {
    qsizetype end = script.size();
    while (end > 0 && (script[end - 1] == '\n' || script[end - 1] == '\r'))
        --end;
    if (end == 0)
        return -1;
    // lastIndexOf gives -1 when no break precedes the line, so a one-line script starts at 0.
    const qsizetype start =
        std::max(script.lastIndexOf('\n', end - 1), script.lastIndexOf('\r', end - 1)) + 1;
    return QByteArrayView(script).sliced(start).startsWith(ChecksumMarker) ? start : -1;
}

QByteArray checksumOf(QByteArrayView bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

} // namespace

QByteArray WithScriptChecksum(const QByteArray& script) {
    const qsizetype checksum = checksumLineStart(script);
    QByteArray body = checksum >= 0 ? script.left(checksum) : script;
    if (isSigned(body))
        body.remove(0, afterFirstLine(body));
    // The checksum marker is recognised only at the start of a line, so an unfinished last line
    // gets its break first.
    if (!body.isEmpty() && !body.endsWith('\n') && !body.endsWith('\r'))
        body += "\r\n";
    body.prepend(SignedLine + "\r\n");
    return body + ChecksumMarker + checksumOf(body) + "\r\n";
}

QByteArray VerifiedScript(const QByteArray& script, const QString& path) {
    if (!isSigned(script))
        return script;
    const qsizetype checksum = checksumLineStart(script);
    const QByteArray body = checksum >= 0 ? script.left(checksum) : QByteArray();
    // Trimming drops the line break after the digest; the comparison is exact, in lower-case
    // hexadecimal.
    if (checksum < 0 || script.mid(checksum + ChecksumMarker.size()).trimmed() != checksumOf(body))
        throw FileError(FileError::Action::Damaged, path, 0);
    return body.mid(afterFirstLine(body));
}

} // namespace vendra::app
