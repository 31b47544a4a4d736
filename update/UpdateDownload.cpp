#include "UpdateDownload.h"

#include "ContentCoding.h"
#include "FreeSpace.h"
#include "Manifest.h"
#include "PartialFile.h"
#include "UpdateError.h"
#include "common/SourceText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

namespace vendra::update {
namespace {

// Room left on the file system beside the announced size of a package.
constexpr qint64 FreeSpaceMargin = qint64{16} << 20;
// GET requests of one download, the first one and those after a break.
constexpr int MaxAttempts = 6;

// What names this version of the file for If-Range: a strong ETag, else Last-Modified.
QByteArray validatorOf(const ResponseInfo& response) {
    // A weak ETag, marked "W/", does not promise identical bytes, so it cannot prove that two
    // parts belong together.
    if (!response.etag.isEmpty() && !response.etag.startsWith("W/"))
        return response.etag;
    return response.lastModified;
}

// A 206 that continues the file that `first` started: the same validator and length.
bool continuesFile(const ResponseInfo& part, const ResponseInfo& first, qint64 from) {
    // The part must start exactly where the file ends, or joining the two would leave a gap or an
    // overlap.
    return part.rangeStart == from && part.totalLength == first.totalLength &&
           validatorOf(part) == validatorOf(first);
}

// A body that broke off after some bytes, of a file that can be asked for by range.
bool canResume(const RequestResult& result, const ResponseInfo& first, qint64 have) {
    // Without a validator a change on the server could go unnoticed, and without a known total
    // length there is no telling that bytes are missing.
    return result.cut && have > 0 && first.totalLength > have && !validatorOf(first).isEmpty();
}

// The downloaded file with its content coding taken off, in its place.
bool decodeInPlace(const QString& path, const QByteArray& coding, qint64 limit, Failure& failure) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        throw UpdateError({.kind = FailureKind::FileNotRead,
                           .file = QDir::toNativeSeparators(path),
                           .detail = file.errorString()});
    const std::optional<QByteArray> decoded = DecodeBody(coding, file.readAll(), limit, failure);
    if (!decoded)
        return false;
    if (!file.resize(0) || !file.seek(0) || file.write(*decoded) != decoded->size() ||
        !file.flush())
        throw UpdateError(WriteFailure(FailureKind::FileNotWritten, QDir::toNativeSeparators(path),
                                       errno, file.errorString()));
    return true;
}

QString resumedNote(qint64 resumedAt) {
    return text("продолжено с %1 Кб").arg(resumedAt / 1024);
}

} // namespace

void DownloadDisplay::showReceived(qint64 received, qint64 announced, qint64 resumedAt) {
    setInfoText(text("Получено %1 Кб").arg(received / 1024));
    if (announced > 0)
        setInfoText(text("%1 из %2 Кб").arg(infoText()).arg(announced / 1024));
    // After a break, the progress keeps saying where the download went on.
    if (resumedAt > 0)
        setInfoText(infoText() + QStringLiteral(" (") + resumedNote(resumedAt) + u')');
}

void DownloadDisplay::showDownloaded(qint64 bytes) {
    setInfoText(text("Принято %1 байт").arg(bytes));
}

UpdateDownload::UpdateDownload(DownloadDisplay& display, QObject* parent)
    : QObject(parent), display_(display) {
    connect(&client_, &HttpClient::requestSent, this, [this] { ResponseHeaders.clear(); });
    connect(&client_, &HttpClient::headerBegin, this, &UpdateDownload::HttpCliHeaderBegin);
    connect(&client_, &HttpClient::headerData, this, &UpdateDownload::HttpCliHeaderData);
    connect(&client_, &HttpClient::docData, this, &UpdateDownload::HttpCliDocData);
}

void UpdateDownload::HttpCliHeaderBegin() {
    ResponseHeaders.clear();
}

void UpdateDownload::HttpCliHeaderData(const QString& line) {
    ResponseHeaders << line;
    display_.setInfoText(display_.infoText() + u'.');
}

void UpdateDownload::HttpCliDocData(qint64 chunkLength, qint64 received) {
    if (page_ == DownloadPage::Manifest) {
        display_.setInfoText(QString::number(received));
        return;
    }
    ReceivedBytes += chunkLength;
    // A body longer than announced (a GET without a length after a HEAD with one) moves the
    // end of the bar: the progress never reads above its whole.
    if (ExpectedSizeKb > 0 && ReceivedBytes > announced_) {
        announced_ = ReceivedBytes;
        ExpectedSizeKb = announced_ / 1024;
        display_.setDownloadMaximum(static_cast<int>(ExpectedSizeKb));
    }
    if (ExpectedSizeKb > 0)
        display_.setDownloadPosition(static_cast<int>(ReceivedBytes / 1024));
    display_.showReceived(ReceivedBytes, ExpectedSizeKb > 0 ? announced_ : 0, resumedAt_);
}

void UpdateDownload::showFailure(const RequestResult& result, DownloadOutcome& outcome) {
    outcome.cancelled = result.cancelled;
    showFailure(result.failure, outcome);
}

void UpdateDownload::showFailure(Failure failure, DownloadOutcome& outcome) {
    if (failure.activity == Activity::None)
        failure.activity =
            page_ == DownloadPage::Manifest ? Activity::Manifest : Activity::Download;
    outcome.failure = std::move(failure);
    display_.showFailure(outcome.failure);
}

DownloadOutcome UpdateDownload::DownloadFile(const QString& url, const QString& localPath,
                                             DownloadPage page, const QString& sha256) {
    page_ = page;
    DownloadOutcome outcome;
    std::optional<PartialFile> created;
    try {
        created.emplace(localPath);
    } catch (const UpdateError& e) {
        showFailure(e.failure(), outcome);
        return outcome;
    }
    PartialFile& file = *created;
    display_.setInfoText(text("Загрузка"));
    ReceivedBytes = 0;
    resumedAt_ = 0;
    const QUrl address(url);
    const RequestResult head = client_.head(address);
    if (!head.ok) {
        showFailure(head, outcome);
        return outcome;
    }
    announced_ = std::max<qint64>(head.response.length, 0);
    ExpectedSizeKb = announced_ / 1024;
    display_.setDownloadMaximum(static_cast<int>(ExpectedSizeKb));
    display_.setDownloadPosition(0);
    const qint64 limit = page == DownloadPage::Manifest
                             ? std::min(ManifestLimitBytes, client_.maxBodyBytes())
                             : client_.maxBodyBytes();
    if (head.response.length > limit) {
        showFailure(AnnouncedOverLimit(head.response.length, limit), outcome);
        return outcome;
    }
    // The list needs its own size; a package its size and a margin.
    const qint64 margin = page == DownloadPage::Manifest ? 0 : FreeSpaceMargin;
    try {
        if (head.response.length > 0)
            RequireFreeSpace(QFileInfo(localPath).absolutePath(), head.response.length + margin,
                             {.activity = page == DownloadPage::Manifest ? Activity::Manifest
                                                                         : Activity::Download});
    } catch (const FailureError& e) {
        showFailure(e.failure(), outcome);
        return outcome;
    }

    ResponseInfo first; // the response whose body starts the file
    RangeRequest range;
    bool changed = false;
    auto begin = [&](const ResponseInfo& response) -> Failure {
        // A coding the server used although asked for none: a manifest is decoded once it
        // is whole; a package would no longer be the file its checksum names.
        if (!response.contentCoding.isEmpty() &&
            (page != DownloadPage::Manifest || !IsDecodableCoding(response.contentCoding)))
            return {.kind = FailureKind::SentCompressed,
                    .detail = QString::fromLatin1(response.contentCoding)};
        if (range.from > 0 && response.status == 206) {
            if (continuesFile(response, first, range.from))
                return {};
            changed = true;
            return {.kind = FailureKind::SiteChanged};
        }
        if (range.from > 0) { // the whole file instead of its rest
            file.restart();
            ReceivedBytes = 0;
            resumedAt_ = 0;
        }
        first = response;
        // The file may have changed since the HEAD (a break, then a new version fetched
        // anew): the bar measures the file that comes now.
        if (response.totalLength >= 0 && response.totalLength / 1024 != ExpectedSizeKb) {
            announced_ = response.totalLength;
            ExpectedSizeKb = announced_ / 1024;
            display_.setDownloadMaximum(static_cast<int>(ExpectedSizeKb));
        }
        return {};
    };
    auto chunk = [&](QByteArrayView bytes) {
        if (!file.append(bytes))
            client_.abort();
    };
    const BodyReceiver receiver{begin, chunk};
    for (int attempt = 1;; ++attempt) {
        const RequestResult get = client_.get(address, receiver, range, limit);
        if (file.failure().failed()) {
            Failure failure = file.failure();
            failure.folder = QDir::toNativeSeparators(QFileInfo(localPath).absolutePath());
            // What the rest of the file needs, beside what it has.
            const qint64 total = first.totalLength > 0 ? first.totalLength : head.response.length;
            if (failure.kind == FailureKind::DiskFull)
                failure.needed = std::max<qint64>(total - file.size(), 0) + margin;
            file.close();
            showFailure(std::move(failure), outcome);
            return outcome;
        }
        if (get.ok)
            break;
        const bool again = attempt < MaxAttempts && !get.cancelled;
        if (again && changed) {
            changed = false;
            file.restart();
            ReceivedBytes = 0;
            resumedAt_ = 0;
            range = {};
            continue;
        }
        if (!again || !canResume(get, first, file.size())) {
            file.close();
            display_.showDownloaded(file.size());
            showFailure(get, outcome);
            return outcome;
        }
        range = {file.size(), validatorOf(first)};
        outcome.resumedAt << file.size();
        resumedAt_ = file.size();
        display_.setInfoText(resumedNote(resumedAt_));
    }
    file.close();
    display_.showDownloaded(file.size());
    if (!first.contentCoding.isEmpty()) {
        Failure failure;
        if (!decodeInPlace(localPath, first.contentCoding, limit, failure)) {
            showFailure(failure, outcome);
            return outcome;
        }
    }
    if (!sha256.isEmpty() && file.hexDigest() != sha256.toLower()) {
        showFailure({.kind = FailureKind::ChecksumMismatch}, outcome);
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

} // namespace vendra::update
