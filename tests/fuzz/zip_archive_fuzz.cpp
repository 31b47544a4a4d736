// The package reader on arbitrary bytes taken for a zip archive: members encrypted either
// way, WinZip AES ones decrypted, authenticated and inflated by the program's own reader;
// and the same bytes taken for a body with a content coding. Every failure is an ImportError
// or a refusal; what is written stays within the limit.

#include "update/ContentCoding.h"
#include "update/ImportError.h"
#include "update/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

using namespace vendra::update;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QString folder =
        QDir::tempPath() + QStringLiteral("/vendra-zip-fuzz-%1/").arg(::getpid());
    static const bool made = QDir().mkpath(folder);
    if (!made)
        std::abort();
    constexpr qint64 Limit = 1 << 20;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString path = folder + QStringLiteral("package");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(bytes);
    }
    try {
        const ZipArchive archive(path, "fuzz-pw");
        for (const char* member : {"a", "b"}) {
            if (!archive.contains(QString::fromLatin1(member)))
                continue;
            const QString target = folder + QStringLiteral("out");
            try {
                const qint64 written =
                    archive.extract(QString::fromLatin1(member), target, Limit,
                                    Failure{.kind = FailureKind::MemberTooLarge, .limit = Limit});
                if (written > Limit || QFileInfo(target).size() != written)
                    std::abort();
            } catch (const ImportError&) {
            }
            QFile::remove(target);
        }
    } catch (const ImportError&) {
    }
    for (const QByteArray coding : {QByteArray("gzip"), QByteArray("deflate")}) {
        Failure failure;
        const auto decoded = DecodeBody(coding, bytes, Limit, failure);
        if (decoded ? decoded->size() > Limit || failure.failed() : !failure.failed())
            std::abort();
    }
    return 0;
}
