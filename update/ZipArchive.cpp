/*
 * Reads members of a zip archive through libzip and unpacks them to files under limits on size and
 * free disk space. The constructor opens the archive and builds a map from normalised names to
 * indexes; lookups by name go through that map, and extract then works with the index. Failures to
 * find or unpack a member meet in fail, which throws an ImportError naming the package and the
 * member.
 */
#include "ZipArchive.h"

#include "FreeSpace.h"
#include "ImportError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

namespace vendra::update {
namespace {

// The text belongs to the error object, so it is copied into a QString before zip_error_fini
// releases it.
QString zipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

QString normalName(QString name) {
    return name.replace(u'\\', u'/');
}

// Lets unique_ptr close an open member on each way out of extract, exceptions included.
struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

} // namespace

// ZIP_CHECKCONS makes libzip run stricter consistency checks, and an archive that fails them is
// not opened. The destructor does not run after this throw, but there is no handle to release
// then.
ZipArchive::ZipArchive(const QString& path, const QByteArray& password) : path_(path) {
    int code = 0;
    zip_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!zip_)
        throw ImportError(QStringLiteral("The package \"%1\" cannot be opened: %2")
                              .arg(QDir::toNativeSeparators(path), zipErrorText(code)));
    // Kept on the handle for members opened later, so a wrong password goes unnoticed here and
    // shows only in extract.
    zip_set_default_password(zip_, password.constData());
    const zip_int64_t count = zip_get_num_entries(zip_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        // The raw bytes are taken as Latin-1, one character for each byte, so decoding cannot
        // fail; a name outside ASCII therefore matches only in that form.
        const char* stored = zip_get_name(zip_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!stored)
            continue;
        const auto [at, added] = members_.emplace(normalName(QString::fromLatin1(stored)),
                                                  static_cast<unsigned long long>(i));
        // "a\b" and "a/b" become the same key. The second one empties the index instead of
        // replacing it, so neither is silently preferred, and a third leaves it empty.
        if (!added)
            at->second.reset();
    }
}

// Closes the archive without writing anything back.
ZipArchive::~ZipArchive() {
    zip_discard(zip_);
}

// True for a name stored twice as well, although indexOf refuses it; require checks both
// conditions.
bool ZipArchive::contains(const QString& member) const {
    return members_.contains(normalName(member));
}

unsigned long long ZipArchive::indexOf(const QString& member) const {
    const auto at = members_.find(normalName(member));
    if (at == members_.end())
        fail(member, QStringLiteral("the package has no such member"));
    if (!at->second)
        fail(member, QStringLiteral("the package holds this member more than once"));
    return *at->second;
}

void ZipArchive::fail(const QString& member, const QString& reason) const {
    throw ImportError(QStringLiteral("The package \"%1\" cannot be unpacked (member %2): %3")
                          .arg(QDir::toNativeSeparators(path_), member, reason));
}

// Returns 0 when the size is not known, but still throws for a missing or repeated member. Sizes
// beyond the signed range are capped rather than turning negative.
qint64 ZipArchive::claimedSize(const QString& member) const {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip_, indexOf(member), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return 0;
    return static_cast<qint64>(std::min<zip_uint64_t>(stat.size, INT64_MAX));
}

qint64 ZipArchive::extract(const QString& member, const QString& target, qint64 maxBytes,
                           const QString& tooLarge, qint64 keepFreeBytes) const {
    // The member is found and opened before the target is touched, so a missing member or a failed
    // open leaves an existing file in place.
    const zip_uint64_t index = indexOf(member);
    std::unique_ptr<zip_file_t, ZipFileCloser> in(zip_fopen_index(zip_, index, 0));
    if (!in)
        fail(member, QString::fromLocal8Bit(zip_error_strerror(zip_get_error(zip_))));

    // Removing first replaces a link of that name instead of writing through it.
    QFile::remove(target);
    QFile out(target);
    // Does not return, since fail throws; the checks below rely on that.
    auto cannotWrite = [&](const QString& reason) {
        fail(member, QStringLiteral("cannot write it to the temporary folder: %1").arg(reason));
    };
    // NewOnly refuses a path that still exists, for example when the removal above failed.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        cannotWrite(out.errorString());
    char buffer[64 * 1024];
    qint64 written = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(in.get(), buffer, sizeof buffer);
        // libzip compares the checksum on reaching the end of the data, so damaged content may be
        // reported only after all of it has been written.
        if (n < 0)
            fail(member, QString::fromLocal8Bit(zip_file_strerror(in.get())));
        if (n == 0)
            break;
        // Checked before writing, and as a subtraction so the sum cannot overflow. With maxBytes
        // 100000 and 65536 written, a chunk of 34464 still fits and one byte more fails.
        if (n > maxBytes - written)
            fail(member, tooLarge);
        if (out.write(buffer, n) != n)
            cannotWrite(out.errorString());
        written += n;
        struct statvfs disk {};
        // Flushed first so that the chunk counts in the free space. The check is skipped when
        // keepFreeBytes is 0 or the file system cannot be queried.
        if (keepFreeBytes > 0 && out.flush() && ::fstatvfs(out.handle(), &disk) == 0 &&
            static_cast<qint64>(disk.f_bavail) * static_cast<qint64>(disk.f_frsize) < keepFreeBytes)
            fail(member, QStringLiteral("less than %1 would be left free on the disk of the "
                                        "temporary folder")
                             .arg(SizeText(keepFreeBytes)));
    }
    // A full disk may show only when the buffers go to the file.
    if (!out.flush())
        cannotWrite(out.errorString());
    // Forces the data to the disk, so that a delayed write error is reported here and not lost
    // after a seeming success.
    if (::fsync(out.handle()) != 0)
        cannotWrite(QString::fromLocal8Bit(std::strerror(errno)));
    out.close();
    if (out.error() != QFileDevice::NoError)
        cannotWrite(out.errorString());

    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip_, index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_MTIME))
        QFile(target).setFileTime(QDateTime::fromSecsSinceEpoch(stat.mtime),
                                  QFileDevice::FileModificationTime);
    // Counts the bytes really unpacked, which may differ from claimedSize.
    return written;
}

} // namespace vendra::update
