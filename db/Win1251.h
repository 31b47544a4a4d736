#pragma once

#include <QByteArray>
#include <QString>

namespace vendra::db {

// Windows-1251 is the one text encoding of the catalogue database and the package files.
// A table-driven codec: fast, independent of the ICU build, and identical on every platform.
QString fromWin1251(const char* bytes, qsizetype length);
inline QString fromWin1251(const QByteArray& bytes) {
    return fromWin1251(bytes.constData(), bytes.size());
}
// A text of mixed origin, line by line: a line that is valid UTF-8 (such as the operating
// system's own error text under a UTF-8 locale) as UTF-8, any other as Windows-1251.
QString fromUtf8OrWin1251(const char* bytes, qsizetype length);
// Characters that Windows-1251 cannot hold become "?".
QByteArray toWin1251(QStringView text);

} // namespace vendra::db
