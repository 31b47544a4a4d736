/*
 * Turns a manifest file into three raw entry texts and splits such a text into its fields. The
 * reader cuts the byte stream into lines itself and hands each one to a collector, which tracks
 * the current section and keeps one value per section. Bytes are decoded from Windows-1251 only
 * when a name is compared or a value is kept. Splitting an entry and testing its file name are
 * separate steps that work on the text alone.
 */
#include "Manifest.h"

#include "PackageKind.h"
#include "UpdateError.h"
#include "db/Win1251.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>

namespace vendra::update {
namespace {

constexpr qsizetype MaxLineBytes = 64 * 1024;
// A section's index here is also its slot in the collector's arrays and its place in the returned
// list.
constexpr std::array<const char*, 3> Sections{"Update", "NalQuan", "NetDirect"};

QByteArray trimmedBlanks(QByteArrayView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return text.sliced(begin, end - begin).toByteArray();
}

bool sameName(const QByteArray& fileName, const char* name) {
    return QString::compare(db::fromWin1251(trimmedBlanks(fileName)), QLatin1String(name),
                            Qt::CaseInsensitive) == 0;
}

// Takes the manifest's lines one at a time and keeps the File value of the first section of
// each name.
class EntryCollector {
public:
    // A header changes the state that later lines depend on, so lines must arrive in file order.
    void line(const QByteArray& raw) {
        const QByteArray text = trimmedBlanks(raw);
        if (text.startsWith('[')) {
            const qsizetype close = text.indexOf(']');
            const QByteArray name = text.mid(1, close < 0 ? -1 : close - 1);
            // Cleared before the lookup, so that the keys of an unknown or repeated section are
            // not credited to the section before it.
            current_ = -1;
            for (int i = 0; i < int(Sections.size()); ++i)
                if (sameName(name, Sections[i]) && !seen_[i]) {
                    seen_[i] = true;
                    current_ = i;
                }
            return;
        }
        const qsizetype equals = raw.indexOf('=');
        if (current_ < 0 || found_[current_] || equals < 0 || text.startsWith(';') ||
            !sameName(raw.left(equals), "File"))
            return;
        // Cut at the first "=" only, so a value such as a URL with "=" in its query stays whole.
        QByteArray value = trimmedBlanks(QByteArrayView(raw).sliced(equals + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        entries_[current_] = db::fromWin1251(value);
        // Set even for an empty value: a later File key in the section does not replace it.
        found_[current_] = true;
    }
    QStringList entries() const { return {entries_.begin(), entries_.end()}; }

private:
    int current_ = -1;
    std::array<bool, 3> seen_{};
    std::array<bool, 3> found_{};
    std::array<QString, 3> entries_;
};

} // namespace

// For "a|b|c" the title is "a" and the date "b"; "c" has no closing bar, so it is dropped and the
// url stays empty.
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
    return PackageKindOfName(entry.fileName) != nullptr;
}

QStringList ReadManifestEntries(const QString& iniPath) {
    QFile file(iniPath);
    if (!file.open(QIODevice::ReadOnly))
        throw UpdateError({.kind = FailureKind::FileNotRead,
                           .activity = Activity::Manifest,
                           .file = QDir::toNativeSeparators(iniPath),
                           .detail = file.errorString()});
    EntryCollector collector;
    QByteArray line;
    bool first = true;
    // Kept across reads, so that a CR LF pair split between two buffers still ends one line.
    bool afterCr = false;
    char buffer[16384];
    qint64 got = 0;
    while ((got = file.read(buffer, sizeof buffer)) > 0) {
        QByteArrayView chunk(buffer, got);
        // Left in place, the byte order mark would hide a "[" at the start of the first line.
        if (first && chunk.startsWith("\xEF\xBB\xBF"))
            chunk = chunk.sliced(3);
        first = false;
        for (const char c : chunk) {
            // A line ends at CR LF, LF or CR.
            if (c == '\n' && afterCr) {
                afterCr = false;
                continue;
            }
            afterCr = c == '\r';
            if (c == '\r' || c == '\n') {
                collector.line(line);
                line.clear();
            } else if (line.size() < MaxLineBytes) {
                line.append(c);
            }
        }
    }
    // A failed read discards the entries collected so far.
    if (got < 0)
        throw UpdateError({.kind = FailureKind::FileNotRead,
                           .activity = Activity::Manifest,
                           .file = QDir::toNativeSeparators(iniPath),
                           .detail = file.errorString()});
    // The last line may have no line end.
    if (!line.isEmpty())
        collector.line(line);
    return collector.entries();
}

// The folder must end with a separator, as the name is appended directly. With "p%d.zip" and
// p0.zip present, the result is "p1.zip".
QString UniqueTempName(const QString& folder, const QString& pattern) {
    for (int n = 0;; ++n) {
        QString name = pattern;
        name.replace(QStringLiteral("%d"), QString::number(n));
        if (!QFileInfo::exists(folder + name))
            return name;
    }
}

} // namespace vendra::update
