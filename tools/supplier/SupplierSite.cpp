/*
 * Serves a folder of packages over local HTTP and writes the manifest that lists them. A request's
 * file name goes through servedFile, which accepts or refuses it, and then sendFile, which streams
 * the file from disk block by block. WriteManifest works apart from the server: it picks a file
 * for each section, hashes it and puts download.inf into the folder, from where the server hands
 * it out like a package. Failures leave as SupplierError, a bad base address as UsageError.
 */
#include "SupplierSite.h"

#include "OrderDesk.h"
#include "SupplierError.h"
#include "app/FileIo.h"
#include "common/SourceText.h"
#include "db/Win1251.h"
#include "update/Sha256.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>
#include <fstream>
#include <httplib.h>
#include <memory>
#include <thread>

namespace vendra::supplier {
namespace {

// Largest block read at once without a rate limit; a package is streamed in such blocks, not
// loaded whole.
constexpr std::size_t ChunkBytes = 256 * 1024;

// A plain file directly in dir; no path, no hidden file, no link out of it.
QString servedFile(const QString& dir, const std::string& name) {
    const QString fileName = QString::fromStdString(name);
    // The leading dot also rules out "." and "..", and the backslash is a separator on Windows. An
    // empty result becomes a 404 in ServeSite.
    if (fileName.isEmpty() || fileName.startsWith(u'.') || fileName.contains(u'/') ||
        fileName.contains(u'\\'))
        return {};
    const QFileInfo info(QDir(dir).filePath(fileName));
    // isFile() follows links, so a link to a file elsewhere would pass without the second test.
    return info.isFile() && !info.isSymLink() ? info.filePath() : QString();
}

void sendFile(const QString& path, int kibPerSecond, httplib::Response& response) {
    // The content provider below runs after this function has returned and must be copyable, which
    // a stream is not; the shared pointer keeps the file open for as long as the provider lives.
    auto stream =
        std::make_shared<std::ifstream>(QFile::encodeName(path).toStdString(), std::ios::binary);
    if (!*stream) {
        response.status = 404;
        return;
    }
    const QFileInfo info(path);
    const auto size = static_cast<std::size_t>(info.size());
    // What a client needs to ask for the rest of a download (a Range request, which the
    // server answers from the provider below) and to know it is still the same file.
    const QDateTime modified = info.lastModified().toUTC();
    response.set_header("Accept-Ranges", "bytes");
    // Size and modification time in hexadecimal milliseconds: 1000 bytes changed at 255 ms gives
    // "1000-ff". A change of either makes a new tag, so a client does not join halves of two
    // different files.
    response.set_header("ETag", QStringLiteral("\"%1-%2\"")
                                    .arg(size)
                                    .arg(modified.toMSecsSinceEpoch(), 0, 16)
                                    .toStdString());
    // HTTP dates need English day and month names, hence the C locale rather than the system's.
    response.set_header("Last-Modified",
                        QLocale::c()
                            .toString(modified, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
                            .toStdString());
    response.set_content_provider(
        size, "application/octet-stream",
        [stream, kibPerSecond](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            // With a rate, blocks are at most 16 KiB and each is preceded by a pause of 16000 /
            // rate ms: 64 KiB/s gives 250 ms, so four blocks a second. A shorter last block waits
            // just as long.
            std::vector<char> buffer(
                std::min(length, kibPerSecond > 0 ? std::size_t{16384} : ChunkBytes));
            if (kibPerSecond > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(16000 / kibPerSecond));
            // A short read at the end of the file leaves the stream failed, and seekg would then
            // do nothing.
            stream->clear();
            stream->seekg(static_cast<std::streamoff>(offset));
            stream->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            const auto got = static_cast<std::size_t>(stream->gcount());
            // False ends the transfer: nothing could be read at this offset, or the client no
            // longer takes data.
            return got > 0 && sink.write(buffer.data(), got);
        });
}

QString sha256Of(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SupplierError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    update::Sha256 hash;
    QByteArray block(1 << 20, Qt::Uninitialized);
    qint64 got = 0;
    while ((got = file.read(block.data(), block.size())) > 0)
        hash.addData(QByteArrayView(block.constData(), got));
    // read() gives 0 at the end and -1 on an error; without this test a broken read would yield
    // the hash of a part.
    if (got < 0)
        throw SupplierError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return hash.hexResult();
}

struct ManifestSection {
    const char* section;
    const char* title;
    // Gets the name already in lower case, so Update.ZIP matches too.
    bool (*matches)(const QString& lowerName);
};

// The order here is the order of the sections in the manifest.
const ManifestSection Sections[] = {
    {"Update", "Каталог и цены",
     [](const QString& n) { return n == QStringLiteral("update.zip"); }},
    {"NalQuan", "Наличие на складах",
     [](const QString& n) { return n == QStringLiteral("nalquan.zip"); }},
    {"NetDirect", "Наличие сети",
     [](const QString& n) { return n.startsWith(QStringLiteral("net")); }},
};

QString checkedBase(const QString& base) {
    QString result = base;
    while (result.endsWith(u'/'))
        result.chop(1);
    const QUrl url(result, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QStringLiteral("http") && url.scheme() != QStringLiteral("https")) ||
        !url.path().isEmpty())
        throw UsageError(QStringLiteral("--base needs http:// or https://, a host and an "
                                        "optional port, not \"%1\"")
                             .arg(base));
    return result;
}

} // namespace

void ServeSite(const QString& dir, quint16 port, int kibPerSecond, QTextStream& out) {
    if (!QFileInfo(dir).isDir())
        throw SupplierError(QStringLiteral("%1 is not a folder").arg(dir));
    httplib::Server server;
    server.Get(R"(/protect/files/([^/]+))",
               [dir, kibPerSecond](const httplib::Request& request, httplib::Response& response) {
                   const QString path = servedFile(dir, request.matches[1]);
                   if (path.isEmpty()) {
                       response.status = 404;
                       return;
                   }
                   sendFile(path, kibPerSecond, response);
               });
    AddOrderDesk(server, QDir(dir).filePath(QStringLiteral("orders")));
    int bound = port;
    // bind_to_any_port returns the port it got, or a negative number on failure; the other branch
    // sets -1 itself, so one test below covers both.
    if (port == 0)
        bound = server.bind_to_any_port("127.0.0.1");
    else if (!server.bind_to_port("127.0.0.1", port))
        bound = -1;
    if (bound <= 0)
        throw SupplierError(QStringLiteral("cannot listen on 127.0.0.1:%1").arg(port));
    // Printed between binding and listening: the port is final by now, and the call below blocks.
    // endl flushes, so a waiting script sees the address at once.
    out << "Serving " << QDir::toNativeSeparators(dir) << " at http://127.0.0.1:" << bound
        << Qt::endl;
    if (!server.listen_after_bind())
        throw SupplierError(QStringLiteral("the server stopped"));
}

void WriteManifest(const QString& dir, const QString& base, QTextStream& out) {
    const QString site = checkedBase(base);
    // Sorting by name settles which net* file is taken when there are several: net1.zip goes
    // before net2.zip.
    const QFileInfoList files =
        QDir(dir).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    QString manifest;
    int entries = 0;
    for (const ManifestSection& section : Sections) {
        const auto found = std::find_if(files.begin(), files.end(), [&](const QFileInfo& f) {
            return section.matches(f.fileName().toLower());
        });
        if (found == files.end())
            continue;
        const QString name = found->fileName();
        // Passing the texts to one arg() call replaces the markers in a single pass, so a "%1"
        // inside a file name stays as it is.
        manifest += QStringLiteral("[%1]\r\nFile=%2|%3|%4/protect/files/%5|%5|%6|\r\n\r\n")
                        .arg(QString::fromLatin1(section.section), text(section.title),
                             found->lastModified().toString(QStringLiteral("dd.MM.yyyy")), site,
                             name, sha256Of(found->filePath()));
        ++entries;
    }
    // Thrown before the write, so a download.inf from an earlier run stays untouched; the same
    // holds when hashing fails.
    if (entries == 0)
        throw SupplierError(
            QStringLiteral("no packages in %1 (update.zip, nalquan.zip, net*)").arg(dir));
    const QString target = QDir(dir).filePath(QStringLiteral("download.inf"));
    app::WriteFileBytes(target, db::toWin1251(manifest));
    out << "Wrote " << QDir::toNativeSeparators(target) << " (" << entries
        << (entries == 1 ? " package)\n" : " packages)\n");
}

} // namespace vendra::supplier
