#include "UpdateDownload.h"

#include "ContentCoding.h"
#include "FreeSpace.h"
#include "Manifest.h"
#include "PartialFile.h"
#include "TextError.h"
#include "UpdateError.h"
#include "common/SourceText.h"
#include "common/UserMessages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vendra::update {
namespace {

// Room left on the file system beside the announced size.
constexpr qint64 FreeSpaceMargin = qint64{16} << 20;
// GET requests of one download, the first one and those after a break.
constexpr int MaxAttempts = 6;

// What names this version of the file for If-Range: a strong ETag, else Last-Modified.
QByteArray validatorOf(const ResponseInfo& response) {
    if (!response.etag.isEmpty() && !response.etag.startsWith("W/"))
        return response.etag;
    return response.lastModified;
}

// A 206 that continues the file that `first` started: the same validator and length.
bool continuesFile(const ResponseInfo& part, const ResponseInfo& first, qint64 from) {
    return part.rangeStart == from && part.totalLength == first.totalLength &&
           validatorOf(part) == validatorOf(first);
}

// A body that broke off after some bytes, of a file that can be asked for by range.
bool canResume(const RequestResult& result, const ResponseInfo& first, qint64 have) {
    return result.cut && have > 0 && first.totalLength > have && !validatorOf(first).isEmpty();
}

// The downloaded file with its content coding taken off, in its place.
bool decodeInPlace(const QString& path, const QByteArray& coding, qint64 limit, QString& failure) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        throw UpdateError(QStringLiteral("The file \"%1\" cannot be read: %2")
                              .arg(QDir::toNativeSeparators(path), file.errorString()));
    const std::optional<QByteArray> decoded = DecodeBody(coding, file.readAll(), limit, failure);
    if (!decoded)
        return false;
    if (!file.resize(0) || !file.seek(0) || file.write(*decoded) != decoded->size() ||
        !file.flush())
        throw UpdateError(QStringLiteral("The file \"%1\" cannot be written: %2")
                              .arg(QDir::toNativeSeparators(path), file.errorString()));
    return true;
}

} // namespace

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
    display_.setInfoText(text("Получено %1 Kb").arg(ReceivedBytes / 1024));
    // A body longer than announced (a GET without a length after a HEAD with one) moves the
    // end of the bar: the progress never reads above its whole.
    if (ExpectedSizeKb > 0 && ReceivedBytes / 1024 > ExpectedSizeKb) {
        ExpectedSizeKb = ReceivedBytes / 1024;
        display_.setDownloadMaximum(static_cast<int>(ExpectedSizeKb));
    }
    if (ExpectedSizeKb > 0) {
        display_.setDownloadPosition(static_cast<int>(ReceivedBytes / 1024));
        display_.setInfoText(text("%1 из %2 Кб").arg(display_.infoText()).arg(ExpectedSizeKb));
    }
    // After a break, the progress keeps saying where the download went on.
    if (!resumedNote_.isEmpty())
        display_.setInfoText(display_.infoText() + QStringLiteral(" (") + resumedNote_ + u')');
}

void UpdateDownload::showFailure(const RequestResult& result, DownloadOutcome& outcome) {
    outcome.cancelled = result.cancelled;
    showFailure(QStringLiteral("%1 %2").arg(result.code).arg(result.reason), outcome);
}

void UpdateDownload::showFailure(const QString& failure, DownloadOutcome& outcome) {
    outcome.failure = failure;
    display_.setInfoText(text("Ошибка : ") + failure);
}

DownloadOutcome UpdateDownload::DownloadFile(const QString& url, const QString& localPath,
                                             DownloadPage page, const QString& sha256) {
    PartialFile file(localPath);
    page_ = page;
    display_.setInfoText(text("Загрузка"));
    ReceivedBytes = 0;
    resumedNote_.clear();
    DownloadOutcome outcome;
    const QUrl address(url);
    const RequestResult head = client_.head(address);
    if (head.response.status == 404)
        vendra::userMessages().showWithNoButton(
            vendra::MessageKind::Error, QStringLiteral("HTTP error: 404\r\nRequest aborted."));
    if (!head.ok) {
        showFailure(head, outcome);
        return outcome;
    }
    ExpectedSizeKb = std::max<qint64>(head.response.length, 0) / 1024;
    display_.setDownloadMaximum(static_cast<int>(ExpectedSizeKb));
    display_.setDownloadPosition(0);
    const qint64 limit = page == DownloadPage::Manifest
                             ? std::min(ManifestLimitBytes, client_.maxBodyBytes())
                             : client_.maxBodyBytes();
    if (head.response.length > limit) {
        showFailure(AnnouncedOverLimit(head.response.length, limit), outcome);
        return outcome;
    }
    try {
        if (head.response.length > 0)
            RequireFreeSpace(QFileInfo(localPath).absolutePath(),
                             head.response.length + FreeSpaceMargin,
                             QStringLiteral("the download"));
    } catch (const TextError& e) {
        showFailure(e.text(), outcome);
        return outcome;
    }

    ResponseInfo first; // the response whose body starts the file
    RangeRequest range;
    bool changed = false;
    auto begin = [&](const ResponseInfo& response) -> QString {
        // A coding the server used although asked for none: a manifest is decoded once it
        // is whole; a package would no longer be the file its checksum names.
        if (!response.contentCoding.isEmpty() &&
            (page != DownloadPage::Manifest || !IsDecodableCoding(response.contentCoding)))
            return text("сервер прислал файл сжатым (%1), хотя его просили прислать без сжатия")
                .arg(QString::fromLatin1(response.contentCoding));
        if (range.from > 0 && response.status == 206) {
            if (continuesFile(response, first, range.from))
                return {};
            changed = true;
            return QStringLiteral("The file changed on the server");
        }
        if (range.from > 0) { // the whole file instead of its rest
            file.restart();
            ReceivedBytes = 0;
            resumedNote_.clear();
        }
        first = response;
        // The file may have changed since the HEAD (a break, then a new version fetched
        // anew): the bar measures the file that comes now.
        if (response.totalLength >= 0 && response.totalLength / 1024 != ExpectedSizeKb) {
            ExpectedSizeKb = response.totalLength / 1024;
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
        file.throwIfFailed();
        if (get.ok)
            break;
        const bool again = attempt < MaxAttempts && !get.cancelled;
        if (again && changed) {
            changed = false;
            file.restart();
            ReceivedBytes = 0;
            resumedNote_.clear();
            range = {};
            continue;
        }
        if (!again || !canResume(get, first, file.size())) {
            file.close();
            display_.setInfoText(text("Принято %1 байт").arg(file.size()));
            showFailure(get, outcome);
            return outcome;
        }
        range = {file.size(), validatorOf(first)};
        outcome.resumedAt << file.size();
        resumedNote_ = QStringLiteral("resumed at %1 KiB").arg(file.size() / 1024);
        display_.setInfoText(resumedNote_);
    }
    file.close();
    display_.setInfoText(text("Принято %1 байт").arg(file.size()));
    if (!first.contentCoding.isEmpty()) {
        QString failure;
        if (!decodeInPlace(localPath, first.contentCoding, limit, failure)) {
            showFailure(failure, outcome);
            return outcome;
        }
    }
    if (!sha256.isEmpty() && file.hexDigest() != sha256.toLower()) {
        showFailure(text("контрольная сумма SHA-256 не совпадает с указанной на сайте"), outcome);
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

} // namespace vendra::update
