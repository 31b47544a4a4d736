#include "Manifest.h"

#include "app/IniFile.h"

#include <QFileInfo>
#include <array>

namespace vendra::update {

ManifestEntry SplitManifestEntry(const QString& entry) {
    std::array<QString, 4> fields;
    qsizetype from = 0;
    bool complete = true;
    for (QString& field : fields) {
        const qsizetype bar = entry.indexOf(u'|', from);
        if (bar < 0) {
            complete = false;
            break;
        }
        field = entry.mid(from, bar - from);
        from = bar + 1;
    }
    ManifestEntry result{fields[0], fields[1], fields[2], fields[3], {}};
    if (complete) {
        const qsizetype bar = entry.indexOf(u'|', from);
        result.sha256 = entry.mid(from, bar < 0 ? -1 : bar - from).trimmed().toLower();
    }
    return result;
}

bool IsOfferedPackage(const ManifestEntry& entry) {
    const QString name = entry.fileName.toLower();
    return name == QStringLiteral("update.zip") || name == QStringLiteral("nalquan.zip") ||
           name.left(3) == QStringLiteral("net");
}

QStringList ReadManifestEntries(const QString& iniPath) {
    const app::IniFile ini(iniPath);
    QStringList entries;
    for (const char* section : {"Update", "NalQuan", "NetDirect"})
        entries << ini.readString(QString::fromLatin1(section), QStringLiteral("File"), {});
    return entries;
}

QString UniqueTempName(const QString& folder, const QString& pattern) {
    for (int n = 0;; ++n) {
        QString name = pattern;
        name.replace(QStringLiteral("%d"), QString::number(n));
        if (!QFileInfo::exists(folder + name))
            return name;
    }
}

} // namespace vendra::update
