/*
 * Splits a database name at the colon that ends its host part, and judges from the host whether
 * the file has a path on this machine.
 */
#include "DatabaseName.h"

#include <QFileInfo>

namespace vendra::db {

DatabaseName DatabaseName::parse(const QString& database) {
    qsizetype hostEnd = -1; // the colon after the host (and port)
    if (database.startsWith(u'[')) {
        const qsizetype bracket = database.indexOf(u']');
        if (bracket > 0)
            hostEnd = database.indexOf(u':', bracket);
    } else if (!database.startsWith(u'/')) {
        hostEnd = database.indexOf(u':');
    }
    // No colon, or one in first place, leaves the whole text as a path with an empty host, which
    // inProcess() reads as embedded.
    if (hostEnd <= 0)
        return {QString(), database};
    QString host = database.left(hostEnd);
    // For "[::1]/3051:/d/a.fdb" the host part "[::1]/3051" is cut at the slash after the bracket,
    // then loses its brackets: "::1".
    const qsizetype port = host.indexOf(u'/', host.lastIndexOf(u']') + 1);
    if (port >= 0)
        host.truncate(port);
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    return {host, database.mid(hostEnd + 1)};
}

bool DatabaseName::onThisMachine() const {
    return inProcess() || host.compare(u"localhost", Qt::CaseInsensitive) == 0 ||
           host == u"127.0.0.1" || host == u"::1";
}

QString DatabaseName::localFile() const {
    if (path.isEmpty() || !onThisMachine())
        return {};
    if (inProcess())
        return QFileInfo(path).absoluteFilePath();
    // The server resolves a relative name (or an alias) against folders of its own.
    return QFileInfo(path).isAbsolute() ? path : QString();
}

} // namespace vendra::db
