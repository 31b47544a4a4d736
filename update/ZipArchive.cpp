/*
 * Opens a zip archive, indexes its entries by normalized name, and unpacks single members to files
 * under size and free-space limits. A lookup gives the entry index, the entry's encryption method
 * picks a reader, and the extraction loop pulls chunks until the reader returns 0. Readers throw a
 * plain reason, which the extraction turns into an ImportError that names package and member.
 * Readers hold libzip file handles, so they live only inside one extraction, while the archive
 * handle stays open until destruction.
 */
#include "ZipArchive.h"

#include "ImportError.h"
#include "WinZipAes.h"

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
#include <zlib.h>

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

// Applied both when names are indexed and when they are looked up, so "docs\a.txt" and
// "docs/a.txt" meet at one key. Using it on one side alone would make members unfindable.
QString normalName(QString name) {
    return name.replace(u'\\', u'/');
}

struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

} // namespace

ZipArchive::ZipArchive(const QString& path, const QByteArray& password)
    : path_(path), password_(password) {
    // When the constructor throws, the destructor does not run, so zip_discard never gets the null
    // handle of a failed open.
    int code = 0;
    // Without libzip's consistency check: it refuses archives that Info-ZIP and 7-Zip test as
    // good (zip64 folder entries of "zip -fz"). Each member read is still checked: its local
    // header, its CRC or authentication code, its size.
    zip_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!zip_) {
        Failure failure;
        failure.kind = FailureKind::PackageUnreadable;
        failure.activity = Activity::Unpack;
        failure.packageFile = QDir::toNativeSeparators(path);
        failure.detail = zipErrorText(code);
        throw ImportError(std::move(failure));
    }
    // Used by libzip when it decrypts a member itself; WinZipAesReader is handed password_
    // directly instead.
    zip_set_default_password(zip_, password.constData());
    const zip_int64_t count = zip_get_num_entries(zip_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        // Raw names skip libzip's charset guessing, and Latin-1 maps each byte to exactly one
        // character, so two different byte sequences cannot become the same name by decoding.
        const char* stored = zip_get_name(zip_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!stored)
            continue;
        // The value is the entry's position in the archive, which stays right even when an entry
        // without a name is skipped.
        const auto [at, added] = members_.emplace(normalName(QString::fromLatin1(stored)),
                                                  static_cast<unsigned long long>(i));
        // Entries stored as "a\b" and "a/b" share the key "a/b": the second emplace adds nothing
        // and empties the index. A third one leaves it empty, so no copy is ever silently
        // preferred.
        if (!added)
            at->second.reset();
    }
}

ZipArchive::~ZipArchive() {
    // Closes without writing anything back, as the archive was opened read-only.
    zip_discard(zip_);
}

// Also true for a name stored twice, although indexOf refuses that name.
bool ZipArchive::contains(const QString& member) const {
    return members_.contains(normalName(member));
}

// Either returns a usable index or throws, so callers need no check of their own.
unsigned long long ZipArchive::indexOf(const QString& member) const {
    const auto at = members_.find(normalName(member));
    if (at == members_.end())
        fail(member, {.kind = FailureKind::MemberMissing});
    if (!at->second)
        fail(member, {.kind = FailureKind::MemberTwice});
    return *at->second;
}

// Overwrites activity, package and member in reason and keeps its other fields, so a caller fills
// in only the kind and the details.
void ZipArchive::fail(const QString& member, Failure reason) const {
    reason.activity = Activity::Unpack;
    reason.packageFile = QDir::toNativeSeparators(path_);
    reason.member = member;
    throw ImportError(std::move(reason));
}

// 0 can mean an empty member or a size that libzip cannot state. A missing or duplicate member
// throws from indexOf.
qint64 ZipArchive::claimedSize(const QString& member) const {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip_, indexOf(member), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return 0;
    // Sizes above INT64_MAX are clamped, since the cast would otherwise turn them negative.
    return static_cast<qint64>(std::min<zip_uint64_t>(stat.size, INT64_MAX));
}

namespace {

// Why a member's content cannot be read; extract names the package and the member.
struct Unreadable {
    QString reason;
};

QString damaged(const QString& what) {
    return QStringLiteral("the member is damaged: %1").arg(what);
}

// A member's content, chunk by chunk; 0 at its end. Throws Unreadable.
class MemberReader {
public:
    // Virtual because extract destroys the readers through a pointer to this base.
    virtual ~MemberReader() = default;
    virtual qint64 read(char* buffer, qint64 size) = 0;
};

// With flags 0 libzip decrypts and decompresses; with ZIP_FL_ENCRYPTED it hands out the stored
// bytes untouched. The error text is read from the archive, as there is no file handle to ask when
// opening fails.
std::unique_ptr<zip_file_t, ZipFileCloser> openMember(zip_t* zip, zip_uint64_t index,
                                                      zip_flags_t flags) {
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(zip, index, flags));
    if (!file)
        throw Unreadable{QString::fromLocal8Bit(zip_error_strerror(zip_get_error(zip)))};
    return file;
}

// libzip's own decryption (traditional PKWARE) and decompression, with its CRC check.
class LibzipReader : public MemberReader {
public:
    LibzipReader(zip_t* zip, zip_uint64_t index) : file_(openMember(zip, index, 0)) {}
    qint64 read(char* buffer, qint64 size) override {
        const zip_int64_t n = zip_fread(file_.get(), buffer, zip_uint64_t(size));
        if (n < 0)
            throw Unreadable{QString::fromLocal8Bit(zip_file_strerror(file_.get()))};
        return n;
    }

private:
    std::unique_ptr<zip_file_t, ZipFileCloser> file_;
};

// Frees zlib's internal state before the stream itself, so it may only be given a stream whose
// inflateInit2 succeeded.
struct InflateEnd {
    void operator()(z_stream* stream) const {
        inflateEnd(stream);
        delete stream;
    }
};

// A WinZip AES member (as 7-Zip and WinZip write them), decrypted and authenticated here:
// libzip of this generation checks a CRC that such members do not carry, and its failure
// could not be told from a damaged member. The stored bytes are read as they are, decrypted,
// their authentication code compared at the end, then inflated; the size, and a CRC where
// the member carries one, are checked too.
class WinZipAesReader : public MemberReader {
public:
    WinZipAesReader(zip_t* zip, zip_uint64_t index, const zip_stat_t& stat,
                    const QByteArray& password)
        : file_(openMember(zip, index, ZIP_FL_ENCRYPTED)), stat_(stat) {
        // extract builds this reader only for the three AES methods, so the last branch means
        // AES-256.
        const int keyBits = stat.encryption_method == ZIP_EM_AES_128   ? 128
                            : stat.encryption_method == ZIP_EM_AES_192 ? 192
                                                                       : 256;
        const int headerBytes =
            WinZipAesDecryptor::SaltBytes(keyBits) + WinZipAesDecryptor::CheckBytes;
        // This check must come before left_ is computed, because the unsigned subtraction would
        // wrap on a shorter member.
        if (!(stat.valid & ZIP_STAT_COMP_SIZE) || !(stat.valid & ZIP_STAT_SIZE) ||
            stat.comp_size < zip_uint64_t(headerBytes + WinZipAesDecryptor::CodeBytes))
            throw Unreadable{damaged(QStringLiteral("its encrypted data is too short"))};
        if (stat.comp_method != ZIP_CM_STORE && stat.comp_method != ZIP_CM_DEFLATE)
            throw Unreadable{QStringLiteral("compression method %1 is not supported with AES "
                                            "encryption")
                                 .arg(stat.comp_method)};
        // What remains between header and code. With AES-256 the salt has 16 bytes, so a stored
        // size of 100 leaves 100 - (16 + 2 + 10) = 72 encrypted bytes.
        left_ = stat.comp_size - zip_uint64_t(headerBytes + WinZipAesDecryptor::CodeBytes);
        // The handle is read strictly forward: header here, data in fill, code in authenticate.
        // Another order would shift every later read.
        const QByteArray header = readStored(headerBytes);
        bool wrongPassword = false;
        aes_ = std::make_unique<WinZipAesDecryptor>(keyBits, password, header, wrongPassword);
        if (wrongPassword)
            throw Unreadable{zipErrorText(ZIP_ER_WRONGPASSWD)};
        // With no encrypted bytes fill never runs, so the code has to be compared here.
        if (left_ == 0)
            authenticate();
        if (stat.comp_method == ZIP_CM_DEFLATE) {
            inflate_.reset(new z_stream{});
            // Negative window bits select raw deflate data without a zlib header, which is how zip
            // stores it.
            if (inflateInit2(inflate_.get(), -MAX_WBITS) != Z_OK) {
                // Released first so that the deleter does not call inflateEnd on a stream that was
                // never initialized.
                delete inflate_.release();
                throw Unreadable{QStringLiteral("cannot inflate it")};
            }
        }
    }

    // Returns 0 only at the end. Chunks before the last encrypted block are handed out before the
    // authentication code is compared, so the content counts as verified only once the end is
    // reached without an exception.
    qint64 read(char* buffer, qint64 size) override {
        if (done_)
            return 0;
        qint64 produced = 0;
        // Inflate can consume input without giving output; returning that 0 would look like the
        // end of the member, so the loop goes on until there are bytes or the member is done.
        while (produced == 0 && !done_) {
            if (at_ == input_.size() && left_ > 0)
                fill();
            if (!inflate_) {
                produced = std::min<qint64>(size, input_.size() - at_);
                std::memcpy(buffer, input_.constData() + at_, std::size_t(produced));
                at_ += produced;
                // Also reached at once for an empty stored member, where input_ is empty and
                // nothing was copied.
                if (at_ == input_.size() && left_ == 0)
                    finish();
                continue;
            }
            z_stream& z = *inflate_;
            z.next_in = reinterpret_cast<Bytef*>(input_.data() + at_);
            z.avail_in = uInt(input_.size() - at_);
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = uInt(std::min<qint64>(size, INT32_MAX));
            const int status = ::inflate(&z, Z_NO_FLUSH);
            // Inflate may stop early when the output buffer is full. With 65536 bytes of input and
            // 1000 left over, at_ becomes 64536 and the next call resumes there.
            at_ = input_.size() - z.avail_in;
            produced = reinterpret_cast<char*>(z.next_out) - buffer;
            // The compressed stream must end exactly with the encrypted data. As left_ is then 0,
            // the authentication code has been compared before done_ can be set.
            if (status == Z_STREAM_END) {
                if (at_ != input_.size() || left_ > 0)
                    throw Unreadable{damaged(QStringLiteral("data follows its end"))};
                finish();
            } else if (status != Z_OK && !(status == Z_BUF_ERROR && produced == 0 &&
                                           at_ == input_.size() && left_ > 0)) {
                throw Unreadable{damaged(left_ == 0 && at_ == input_.size()
                                             ? QStringLiteral("its compressed data ends early")
                                             : QStringLiteral("its compressed data is invalid"))};
            }
        }
        crc_ = crc32(crc_, reinterpret_cast<const Bytef*>(buffer), uInt(produced));
        total_ += zip_uint64_t(produced);
        // Checked before the last chunk is returned, so a wrong size or CRC throws and that chunk
        // is not written.
        if (done_)
            checkContent();
        return produced;
    }

private:
    // Returns exactly the requested number of bytes or throws; zip_fread may deliver fewer per
    // call, hence the loop.
    QByteArray readStored(qint64 bytes) {
        QByteArray data(bytes, Qt::Uninitialized);
        qint64 got = 0;
        while (got < bytes) {
            const zip_int64_t n =
                zip_fread(file_.get(), data.data() + got, zip_uint64_t(bytes - got));
            if (n < 0)
                throw Unreadable{QString::fromLocal8Bit(zip_file_strerror(file_.get()))};
            if (n == 0)
                throw Unreadable{damaged(QStringLiteral("its encrypted data ends early"))};
            got += n;
        }
        return data;
    }

    // The next encrypted bytes, decrypted; the authentication code after the last of them.
    void fill() {
        // Called only when input_ is used up, since it replaces the buffer. 150000 encrypted bytes
        // arrive as 65536, 65536 and 18928.
        input_ = readStored(qint64(std::min<zip_uint64_t>(left_, 64 * 1024)));
        left_ -= zip_uint64_t(input_.size());
        at_ = 0;
        // Blocks must pass through here once and in stored order, because both the counter and the
        // running HMAC depend on what came before.
        aes_->decrypt(input_.data(), input_.size());
        if (left_ == 0)
            authenticate();
    }

    void authenticate() {
        if (!aes_->authentic(readStored(WinZipAesDecryptor::CodeBytes)))
            throw Unreadable{damaged(QStringLiteral("its AES authentication code does not "
                                                    "match"))};
    }

    void finish() {
        if (left_ > 0 || at_ != input_.size())
            throw Unreadable{damaged(QStringLiteral("data follows its end"))};
        done_ = true;
    }

    void checkContent() {
        if (total_ != stat_.size)
            throw Unreadable{damaged(
                QStringLiteral("it unpacks to %1 bytes, not %2").arg(total_).arg(stat_.size))};
        // AE-1 members carry the content's CRC; AE-2 members store 0 and rely on the code.
        if ((stat_.valid & ZIP_STAT_CRC) && stat_.crc != 0 && stat_.crc != crc_)
            throw Unreadable{damaged(QStringLiteral("CRC error"))};
    }

    std::unique_ptr<zip_file_t, ZipFileCloser> file_;
    zip_stat_t stat_;
    std::unique_ptr<WinZipAesDecryptor> aes_;
    std::unique_ptr<z_stream, InflateEnd> inflate_;
    // Decrypted bytes; those from at_ onward have not been copied out or inflated yet.
    QByteArray input_;
    qint64 at_ = 0;
    zip_uint64_t left_ = 0; // encrypted bytes not read yet
    // CRC and total_ cover the unpacked content, not the stored bytes.
    uLong crc_ = crc32(0, nullptr, 0);
    zip_uint64_t total_ = 0;
    bool done_ = false;
};

} // namespace

qint64 ZipArchive::extract(const QString& member, const QString& target, qint64 maxBytes,
                           const Failure& tooLarge, qint64 keepFreeBytes) const {
    const zip_uint64_t index = indexOf(member);
    zip_stat_t stat;
    zip_stat_init(&stat);
    const bool stated = zip_stat_index(zip_, index, 0, &stat) == 0;
    std::unique_ptr<MemberReader> in;
    // The readers open the member here, and the AES one also checks the password, before the
    // target is touched: a wrong AES password leaves an existing file in place.
    try {
        const bool aes =
            stated && (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) &&
            (stat.encryption_method == ZIP_EM_AES_128 || stat.encryption_method == ZIP_EM_AES_192 ||
             stat.encryption_method == ZIP_EM_AES_256);
        if (aes)
            in = std::make_unique<WinZipAesReader>(zip_, index, stat, password_);
        else
            in = std::make_unique<LibzipReader>(zip_, index);
    } catch (const Unreadable& e) {
        fail(member, {.kind = FailureKind::MemberDamaged, .detail = e.reason});
    }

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
    // NewOnly makes the open fail if something still exists under that name after the removal,
    // rather than writing into it.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        cannotWrite(errno, out.errorString());
    char buffer[64 * 1024];
    qint64 written = 0;
    for (;;) {
        qint64 n = 0;
        try {
            n = in->read(buffer, sizeof buffer);
        } catch (const Unreadable& e) {
            fail(member, {.kind = FailureKind::MemberDamaged, .detail = e.reason});
        }
        if (n == 0)
            break;
        // Tested before writing, so the file never exceeds maxBytes; exactly maxBytes is allowed.
        // With a limit of 100000 and 65536 written, 34464 remain and a chunk of 40000 is refused.
        // Subtracting avoids the overflow that written + n could have.
        if (n > maxBytes - written)
            fail(member, tooLarge);
        if (out.write(buffer, n) != n)
            cannotWrite(errno, out.errorString());
        written += n;
        struct statvfs disk {};
        // The flush hands QFile's buffered bytes to the system before the free space is read.
        // f_bavail counts blocks of f_frsize bytes open to unprivileged users: 1000 blocks of 4096
        // are 4096000 bytes. The check follows the write, so the chunk that crosses the limit is
        // already in the file.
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
    // flush only moves the data to the kernel; fsync waits for the disk, so write errors that
    // appear late are still reported.
    if (::fsync(out.handle()) != 0) {
        // Saved at once, because the calls that build the message may change errno.
        const int systemError = errno;
        cannotWrite(systemError, QString::fromLocal8Bit(std::strerror(systemError)));
    }
    out.close();
    // close returns no result, so its failure has to be read from the file's error state.
    if (out.error() != QFileDevice::NoError)
        cannotWrite(errno, out.errorString());

    if (stated && (stat.valid & ZIP_STAT_MTIME))
        QFile(target).setFileTime(QDateTime::fromSecsSinceEpoch(stat.mtime),
                                  QFileDevice::FileModificationTime);
    return written;
}

} // namespace vendra::update
