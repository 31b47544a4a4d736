/*
 * Reads the date and format version that decide whether a package may be imported. ReadPackageInfo
 * takes the first two lines and passes the first to ParsePackageDate; a null date becomes an
 * ImportError there. The version is only trimmed, and comparing it is left to the caller.
 */
#include "PackageInfo.h"

#include "ImportError.h"
#include "PackageText.h"
#include "TextFileParser.h"
#include "app/FileIo.h"
#include "db/Win1251.h"

#include <QDir>
#include <QRegularExpression>
#include <algorithm>

namespace vendra::update {

QDate ParsePackageDate(const QString& text) {
    // Both patterns are anchored, so text before or after the date makes it no match. A match can
    // still be no date: "31.2." with any year fits the pattern, but QDate makes it invalid.
    static const QRegularExpression dotted(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})$"));
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const QString value = TrimField(text);
    if (const auto m = dotted.match(value); m.hasMatch())
        return QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (const auto m = iso.match(value); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return {};
}

PackageInfo ReadPackageInfo(const QString& path, const QString& fileText) {
    const QString name = fileText.isEmpty()
                             ? QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(path))
                             : fileText;
    // Only the first two lines are read: a file of millions of line breaks must not become
    // millions of strings.
    const QByteArray bytes = app::ReadFileBytes(path);
    // An empty file skips the parser and leaves the list empty, so it is reported below as having
    // 0 lines.
    QStringList lines;
    if (!bytes.isEmpty()) {
        TTextFileParser reader;
        reader.LoadFromData(bytes);
        for (int i = 0; i < std::min(2, reader.LineCount()); ++i)
            lines << db::fromWin1251(reader.Line(i).data(), reader.Line(i).size());
    }
    if (lines.size() < 2)
        throw ImportError(
            QStringLiteral("The package information file %1 has %2 lines; it needs two "
                           "(the date and the format version).")
                .arg(name)
                .arg(lines.size()));
    PackageInfo info{ParsePackageDate(lines[0]), TrimField(lines[1])};
    if (!info.date.isValid())
        throw ImportError(QStringLiteral("The date \"%1\" in the package information file %2 "
                                         "is not a date of the form dd.mm.yyyy.")
                              .arg(TrimField(lines[0]), name));
    return info;
}

} // namespace vendra::update
