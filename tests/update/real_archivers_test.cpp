// Packages as other archivers write them: Info-ZIP's zip64 with folder entries, 7-Zip's
// WinZip AES (AE-2) with keys of 256, 192 and 128 bits, deflated and stored; and such packages
// damaged or opened with the wrong password.

#include "PackageFiles.h"
#include "update/ExtractedPackage.h"
#include "update/ImportError.h"
#include "update/PackageWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vendra;
using update::ImportError;

namespace {

const QByteArray Password = "s3cret-pw";

// About 600 KB of lines that deflate only to half: far beyond the sizes at which a reader
// first checks a CRC.
QStringList largeFile() {
    QStringList lines;
    // With a fixed seed and quint32 arithmetic that wraps, every run gives the same lines. A hex
    // digit carries 4 bits in an 8-bit character, which is why deflate cannot get far below half.
    quint32 x = 12345;
    for (int i = 0; i < 9000; ++i) {
        QString line = QString::number(i) + u'|';
        for (int j = 0; j < 8; ++j) {
            x = x * 1103515245u + 12345u;
            line += QString::number(x, 16);
        }
        lines << line;
    }
    return lines;
}

const test::PackageContent& content() {
    // Built once and shared: pack() writes these members and unpack() compares the extracted files
    // with them. DATA/empty has no lines, so a member without content is covered too.
    static const test::PackageContent files{
        {"DATA/info", {"15.03.2026", "4"}},
        {"DATA/groups", largeFile()},
        {"DATA/empty", {}},
    };
    return files;
}

struct Archiver {
    const char* name;
    const char* program;
    QStringList options;
};

const Archiver SevenZipAes256{
    "7-Zip AES-256", "7z", {"a", "-tzip", "-bd", "-bso0", "-mem=AES256", "-p" + Password}};

// Where a member's stored bytes lie in an archive: from its local header's end, as long as
// the central directory says.
struct StoredRange {
    // A begin of -1 means that the member was not found; flip() checks for it before it touches a
    // byte.
    qsizetype begin = -1;
    qsizetype size = 0;
};

quint32 little(const QByteArray& bytes, qsizetype at, int width) {
    quint32 value = 0;
    // Goes from the highest byte down, so the bytes 34 12 with width 2 give 0x12 and then 0x1234.
    // The cast to quint8 keeps bytes from 0x80 up from being sign-extended into the result. A
    // width above 4 would overflow the value, and the caller must keep the range inside the array.
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | quint8(bytes[at + i]);
    return value;
}

StoredRange storedRange(const QByteArray& bytes, const QByteArray& name) {
    // Walks the central directory by its signature. The same four bytes may also turn up by chance
    // in packed data, so a hit counts only if the name at offset 46 matches.
    for (qsizetype at = bytes.indexOf("PK\x01\x02"); at >= 0;
         at = bytes.indexOf("PK\x01\x02", at + 4)) {
        const int nameLength = int(little(bytes, at + 28, 2));
        if (bytes.mid(at + 46, nameLength) != name)
            continue;
        const qsizetype local = little(bytes, at + 42, 4);
        // The name and extra field lengths come from the local header itself, because its extra
        // field may differ in length from the central one. With a local header at 100, an 11-byte
        // name and an 11-byte extra field, the data starts at 100 + 30 + 11 + 11 = 152.
        const qsizetype data =
            local + 30 + little(bytes, local + 26, 2) + little(bytes, local + 28, 2);
        return {data, qsizetype(little(bytes, at + 20, 4))};
    }
    return {};
}

class RealArchivers : public testing::Test {
protected:
    QString pack(const Archiver& archiver, const QStringList& inputs = {"DATA"}) {
        // The counter goes up here and is read again for the source folder, so p1 belongs to src1.
        // A new name each time matters because 7z's "a" command would add to an archive that
        // already exists.
        const QString archive = dir_.filePath(QStringLiteral("p%1").arg(++archives_));
        test::packWithArchiver(dir_.filePath(QStringLiteral("src%1").arg(archives_)), content(),
                               QString::fromLatin1(archiver.program), archiver.options, archive,
                               inputs);
        return archive;
    }

    void unpack(const QString& archive, const QByteArray& password = Password) {
        // The package object stays alive until the files have been compared. An ImportError from
        // its constructor passes through to expectRefused().
        const update::ExtractedPackage package(archive, password,
                                               {{"DATA/info", out_ + "info", true},
                                                {"DATA/groups", out_ + "groups", true},
                                                {"DATA/empty", out_ + "empty", true}});
        for (const auto& [member, target] :
             {std::pair{"DATA/info", "info"}, {"DATA/groups", "groups"}, {"DATA/empty", "empty"}}) {
            QFile file(out_ + target);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << target;
            EXPECT_EQ(file.readAll(), test::packageText(content().at(member))) << member;
        }
    }

    void expectRefused(const QString& archive, const QString& reason,
                       const QByteArray& password = Password,
                       const QString& member = QStringLiteral("DATA/groups")) {
        try {
            unpack(archive, password);
            ADD_FAILURE() << "unpacked, expected: " << reason.toStdString();
        } catch (const ImportError& e) {
            EXPECT_TRUE(e.text().contains(reason)) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains("(member " + member + ")")) << e.text().toStdString();
        }
        // A refused package must leave no file behind, not even members that were extracted before
        // the bad one.
        EXPECT_TRUE(QDir(out_).entryList(QDir::Files).isEmpty());
    }

    // Flips one bit of the byte at `at` (from the member's stored start when at >= 0, from
    // its end when negative).
    void flip(const QString& archive, const QByteArray& member, qsizetype at) {
        QFile file(archive);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        const StoredRange range = storedRange(bytes, member);
        ASSERT_GE(range.begin, 0);
        ASSERT_GT(range.size, 100);
        // A negative position counts from the end: with size 300000, -3 gives the byte at 299997,
        // inside the 10-byte authentication code that closes an AES member.
        bytes[range.begin + (at >= 0 ? at : range.size + at)] ^= 0x04;
        // readAll() left the position at the end. The length is unchanged, so writing from the
        // start replaces the whole file.
        file.seek(0);
        file.write(bytes);
    }

    // Must stay declared before out_, whose initializer already uses it.
    QTemporaryDir dir_;
    QString out_ = [this] {
        QDir().mkpath(dir_.filePath("out"));
        // The trailing slash is needed because unpack() appends bare file names to out_.
        return dir_.filePath("out/");
    }();
    int archives_ = 0;
};

TEST_F(RealArchivers, PackagesOfInfoZipAnd7ZipUnpackWhole) {
    const Archiver archivers[] = {
        {"zip -r -fz (zip64 with a folder entry)", "zip", {"-q", "-r", "-fz", "-P", Password}},
        {"zip -r -fz without a password", "zip", {"-q", "-r", "-fz"}},
        SevenZipAes256,
        {"7-Zip AES-128", "7z", {"a", "-tzip", "-bd", "-bso0", "-mem=AES128", "-p" + Password}},
        {"7-Zip AES-192", "7z", {"a", "-tzip", "-bd", "-bso0", "-mem=AES192", "-p" + Password}},
        {"7-Zip AES-256 stored",
         "7z",
         {"a", "-tzip", "-bd", "-bso0", "-mm=Copy", "-mem=AES256", "-p" + Password}},
        {"7-Zip ZipCrypto",
         "7z",
         {"a", "-tzip", "-bd", "-bso0", "-mem=ZipCrypto", "-p" + Password}},
    };
    // unpack() passes the password for every archive, so the one packed without encryption must
    // open with a password given as well.
    for (const Archiver& archiver : archivers) {
        SCOPED_TRACE(archiver.name);
        unpack(pack(archiver));
    }
}

TEST_F(RealArchivers, ADamagedAesMemberIsRefusedAsDamagedAndAWrongPasswordAsSuch) {
    const QString damaged = QStringLiteral("the member is damaged");
    // In the encrypted data, in the authentication code, in the password check.
    for (const qsizetype at : {qsizetype{5000}, qsizetype{-3}}) {
        SCOPED_TRACE(at);
        // Packed anew for each position, so that only one byte is damaged at a time.
        const QString archive = pack(SevenZipAes256);
        flip(archive, "DATA/groups", at);
        expectRefused(archive, damaged);
    }
    const QString archive = pack(SevenZipAes256);
    // Runs before the flip, on an intact archive: the wrong password is reported for DATA/info,
    // the first member that unpack() asks for. After the flip the password is right and only
    // DATA/groups fails.
    expectRefused(archive, QStringLiteral("Wrong password"), "not-the-password", "DATA/info");
    flip(archive, "DATA/groups", 16); // the first byte of the password check after the salt
    expectRefused(archive, QStringLiteral("Wrong password"));
}

// libzip writes AES members with the content's CRC: one that does not match the content is
// damage too, though the authentication code holds.
TEST_F(RealArchivers, AnAesMemberWhoseCrcDiffersIsRefusedAsDamaged) {
    const QString archive = dir_.filePath("libzip-aes");
    std::vector<update::PackageMember> members;
    for (const auto& [name, lines] : content())
        members.push_back({name, test::packageText(lines)});
    update::WritePackage(archive, Password, members, update::PackageEncryption::Aes256);
    // Shows that the package is good as written, so the refusal below can only come from the
    // changed CRC.
    unpack(archive);

    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    for (qsizetype at = bytes.indexOf("PK\x01\x02"); at >= 0;
         at = bytes.indexOf("PK\x01\x02", at + 4)) {
        const int nameLength = int(little(bytes, at + 28, 2));
        if (bytes.mid(at + 46, nameLength) != "DATA/groups")
            continue;
        // AE-2 members hold a zero CRC; a nonzero one shows that this member carries a real
        // checksum to compare.
        ASSERT_NE(little(bytes, at + 16, 4), 0u);
        // The same bit changes in the central directory (offset 16) and in the local header
        // (offset 14), so the two still agree with each other and only the content contradicts
        // them. The authentication code covers the encrypted data, not these fields.
        bytes[at + 16] = char(bytes[at + 16] ^ 0x01);
        const qsizetype local = little(bytes, at + 42, 4);
        bytes[local + 14] = char(bytes[local + 14] ^ 0x01);
    }
    file.seek(0);
    file.write(bytes);
    // Closing flushes the buffered write before the archive is opened again.
    file.close();
    expectRefused(archive, QStringLiteral("the member is damaged: CRC error"));
}

} // namespace
