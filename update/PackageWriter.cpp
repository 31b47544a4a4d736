/*
 * Builds an encrypted zip archive with libzip. The password and the member names are checked
 * before the archive is opened. Each member is then queued with its compression and encryption
 * settings, and the data is read, compressed and written when the archive is closed. Until the
 * close succeeds a guard owns the archive, so an exception on the way drops the queued changes.
 * Errors reach the caller as a PackageWriteError.
 */
#include "PackageWriter.h"

#include <QFile>
#include <algorithm>
#include <memory>
#include <zip.h>

namespace vendra::update {
namespace {

constexpr zip_uint32_t DosArchiveAttribute = 0x20;

// Deleter for an archive that was not completed: zip_discard frees it without writing, where
// zip_close would write the queued members.
struct ArchiveDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveDiscard>;

PackageWriteError failure(const QString& path, const QString& what, zip_error_t* error) {
    return PackageWriteError(
        QStringLiteral("Cannot write the package %1: %2: %3")
            .arg(path, what, QString::fromLocal8Bit(zip_error_strerror(error))));
}

PackageWriteError failure(const QString& path, const QString& what, zip_t* archive) {
    return failure(path, what, zip_get_error(archive));
}

Archive openForWriting(const QString& path) {
    int code = 0;
    // ZIP_CREATE allows the file to be missing; ZIP_TRUNCATE ignores what an existing one holds,
    // so no member of an earlier package is carried over.
    zip_t* archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    // Without an archive there is no zip_t to ask for the error, so the code is wrapped in a
    // zip_error_t. The exception is built before zip_error_fini, because the error text may belong
    // to that structure.
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const PackageWriteError e = failure(path, QStringLiteral("cannot create it"), &error);
        zip_error_fini(&error);
        throw e;
    }
    return Archive(archive);
}

void addMember(zip_t* archive, const QString& path, const QByteArray& password,
               const PackageMember& member, PackageEncryption encryption) {
    const QString what = QStringLiteral("member \"%1\"").arg(member.name);
    // The buffer is read at zip_close, while the caller's members are still alive.
    zip_source_t* source =
        zip_source_buffer(archive, member.content.constData(), member.content.size(), 0);
    if (!source)
        throw failure(path, what, archive);
    // Without ZIP_FL_OVERWRITE a name already in the archive is an error, so duplicate members
    // fail the write.
    const zip_int64_t index =
        zip_file_add(archive, member.name.toLatin1().constData(), source, ZIP_FL_ENC_CP437);
    // libzip takes over the source only when the add succeeds, so after a failure it must be freed
    // here.
    if (index < 0) {
        zip_source_free(source);
        throw failure(path, what, archive);
    }
    const auto i = static_cast<zip_uint64_t>(index);
    // The chain stops at the first call that fails, so the error read from the archive is the one
    // of that call.
    if (zip_set_file_compression(archive, i, ZIP_CM_DEFLATE, 9) < 0 ||
        zip_file_set_encryption(archive, i,
                                encryption == PackageEncryption::Aes256 ? ZIP_EM_AES_256
                                                                        : ZIP_EM_TRAD_PKWARE,
                                password.constData()) < 0 ||
        zip_file_set_external_attributes(archive, i, 0, ZIP_OPSYS_DOS, DosArchiveAttribute) < 0)
        throw failure(path, what, archive);
}

void checkMembers(const QString& path, const QByteArray& password,
                  const std::vector<PackageMember>& members) {
    // libzip receives the password as a C string, which a zero byte would cut short.
    if (password.isEmpty() || password.contains('\0'))
        throw PackageWriteError(
            QStringLiteral("Cannot write the package %1: the password is empty").arg(path));
    if (members.empty())
        throw PackageWriteError(
            QStringLiteral("Cannot write the package %1: it has no members").arg(path));
    for (const PackageMember& member : members) {
        // The limits shut out the blank (0x20) and DEL (0x7f) but let the backslash (0x5c)
        // through, so "DATA\groups" passes.
        const bool printableAscii =
            std::all_of(member.name.begin(), member.name.end(),
                        [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
        if (member.name.isEmpty() || !printableAscii)
            throw PackageWriteError(
                QStringLiteral("Cannot write the package %1: the member name \"%2\" must be "
                               "printable ASCII without blanks")
                    .arg(path, member.name));
    }
}

} // namespace

void WritePackage(const QString& path, const QByteArray& password,
                  const std::vector<PackageMember>& members, PackageEncryption encryption) {
    checkMembers(path, password, members);
    Archive archive = openForWriting(path);
    for (const PackageMember& member : members)
        addMember(archive.get(), path, password, member, encryption);
    // A failed close leaves the archive allocated: its error can still be read and the guard then
    // discards it. After a successful close the guard must let go, or the archive would be freed
    // twice.
    if (zip_close(archive.get()) < 0)
        throw failure(path, QStringLiteral("cannot complete it"), archive.get());
    archive.release(); // zip_close freed it
}

} // namespace vendra::update
