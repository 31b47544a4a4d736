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
    static const QRegularExpression dotted(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})$"));
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const QString value = TrimField(text);
    // The pattern checks only the shape: "5.3.2024" becomes 5 March 2024, while "31.02.2024" also
    // matches but yields an invalid QDate, so callers test isValid().
    if (const auto m = dotted.match(value); m.hasMatch())
        return QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (const auto m = iso.match(value); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return {};
}

PackageInfo ReadPackageInfo(const QString& path, const Failure& file) {
    Failure failure = file;
    // The path is a fallback, used only when the caller's failure names no file.
    if (failure.packageFile.isEmpty() && failure.file.isEmpty())
        failure.file = QDir::toNativeSeparators(path);
    // Only the first two lines are read: a file of millions of line breaks must not become
    // millions of strings.
    const QByteArray bytes = app::ReadFileBytes(path);
    QStringList lines;
    if (!bytes.isEmpty()) {
        TTextFileParser reader;
        reader.LoadFromData(bytes);
        for (int i = 0; i < std::min(2, reader.LineCount()); ++i)
            lines << db::fromWin1251(reader.Line(i).data(), reader.Line(i).size());
    }
    // Empty bytes leave the list empty, so the failure's count is 0; a single line makes it 1.
    if (lines.size() < 2) {
        failure.kind = FailureKind::InfoLines;
        failure.count = lines.size();
        throw ImportError(std::move(failure));
    }
    PackageInfo info{ParsePackageDate(lines[0]), TrimField(lines[1])};
    if (!info.date.isValid()) {
        failure.kind = FailureKind::InfoDate;
        failure.value = TrimField(lines[0]);
        throw ImportError(std::move(failure));
    }
    return info;
}

} // namespace vendra::update
