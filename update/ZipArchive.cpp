#include "ZipArchive.h"

#include "ImportError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

} // namespace

ZipArchive::ZipArchive(const QString& path, const QByteArray& password) : path_(path) {
    int code = 0;
    zip_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!zip_) {
        Failure failure;
        failure.kind = FailureKind::PackageUnreadable;
        failure.activity = Activity::Unpack;
        failure.packageFile = QDir::toNativeSeparators(path);
        failure.detail = zipErrorText(code);
        throw ImportError(std::move(failure));
    }
    zip_set_default_password(zip_, password.constData());
    const zip_int64_t count = zip_get_num_entries(zip_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* stored = zip_get_name(zip_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!stored)
            continue;
        const auto [at, added] = members_.emplace(normalName(QString::fromLatin1(stored)),
                                                  static_cast<unsigned long long>(i));
        if (!added)
            at->second.reset();
    }
}

ZipArchive::~ZipArchive() {
    zip_discard(zip_);
}

bool ZipArchive::contains(const QString& member) const {
    return members_.contains(normalName(member));
}

unsigned long long ZipArchive::indexOf(const QString& member) const {
    const auto at = members_.find(normalName(member));
    if (at == members_.end())
        fail(member, {.kind = FailureKind::MemberMissing});
    if (!at->second)
        fail(member, {.kind = FailureKind::MemberTwice});
    return *at->second;
}

void ZipArchive::fail(const QString& member, Failure reason) const {
    reason.activity = Activity::Unpack;
    reason.packageFile = QDir::toNativeSeparators(path_);
    reason.member = member;
    throw ImportError(std::move(reason));
}

qint64 ZipArchive::claimedSize(const QString& member) const {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip_, indexOf(member), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return 0;
    return static_cast<qint64>(std::min<zip_uint64_t>(stat.size, INT64_MAX));
}

qint64 ZipArchive::extract(const QString& member, const QString& target, qint64 maxBytes,
                           const Failure& tooLarge, qint64 keepFreeBytes) const {
    const zip_uint64_t index = indexOf(member);
    std::unique_ptr<zip_file_t, ZipFileCloser> in(zip_fopen_index(zip_, index, 0));
    if (!in)
        fail(member, {.kind = FailureKind::MemberDamaged,
                      .detail = QString::fromLocal8Bit(zip_error_strerror(zip_get_error(zip_)))});

    // Removing first replaces a link of that name instead of writing through it.
    QFile::remove(target);
    QFile out(target);
    // errno as the failed call left it, read before anything else can change it.
    auto cannotWrite = [&](int systemError, const QString& reason) {
        Failure failure = WriteFailure(FailureKind::FileNotWritten,
                                       QDir::toNativeSeparators(target), systemError, reason);
        failure.folder = QDir::toNativeSeparators(QFileInfo(target).absolutePath());
        fail(member, std::move(failure));
    };
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        cannotWrite(errno, out.errorString());
    char buffer[64 * 1024];
    qint64 written = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(in.get(), buffer, sizeof buffer);
        if (n < 0)
            fail(member, {.kind = FailureKind::MemberDamaged,
                          .detail = QString::fromLocal8Bit(zip_file_strerror(in.get()))});
        if (n == 0)
            break;
        if (n > maxBytes - written)
            fail(member, tooLarge);
        if (out.write(buffer, n) != n)
            cannotWrite(errno, out.errorString());
        written += n;
        struct statvfs disk {};
        if (keepFreeBytes > 0 && out.flush() && ::fstatvfs(out.handle(), &disk) == 0 &&
            static_cast<qint64>(disk.f_bavail) * static_cast<qint64>(disk.f_frsize) < keepFreeBytes)
            fail(member, {.kind = FailureKind::NoSpace,
                          .folder = QDir::toNativeSeparators(QFileInfo(target).absolutePath()),
                          .needed = keepFreeBytes,
                          .available = static_cast<qint64>(disk.f_bavail) *
                                       static_cast<qint64>(disk.f_frsize)});
    }
    // A full disk may show only when the buffers go to the file.
    if (!out.flush())
        cannotWrite(errno, out.errorString());
    if (::fsync(out.handle()) != 0) {
        const int systemError = errno;
        cannotWrite(systemError, QString::fromLocal8Bit(std::strerror(systemError)));
    }
    out.close();
    if (out.error() != QFileDevice::NoError)
        cannotWrite(errno, out.errorString());

    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip_, index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_MTIME))
        QFile(target).setFileTime(QDateTime::fromSecsSinceEpoch(stat.mtime),
                                  QFileDevice::FileModificationTime);
    return written;
}

} // namespace vendra::update
