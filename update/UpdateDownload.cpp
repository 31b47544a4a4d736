#include "UpdateDownload.h"

#include "Sha256.h"
#include "UpdateError.h"
#include "db/SourceText.h"
#include "db/UserMessages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vendra::update {
namespace {

// "Content-Length: 1234" becomes "CONTENT-LENGTH=1234".
QString normalisedHeader(const QString& line) {
    QString result = line.toUpper();
    const qsizetype colon = result.indexOf(u':');
    if (colon < 0)
        return result;
    result[colon] = u'=';
    if (colon + 1 < result.size() && result[colon + 1] == u' ')
        result.remove(colon + 1, 1);
    return result;
}

// The run of digits after the first space of the status line.
int statusCode(const QString& statusLine) {
    const qsizetype space = statusLine.indexOf(u' ');
    if (space < 0)
        return 0;
    qsizetype end = space + 1;
    while (end < statusLine.size() && statusLine[end].isDigit())
        ++end;
    return statusLine.mid(space + 1, end - space - 1).toInt();
}

} // namespace

UpdateDownload::UpdateDownload(DownloadDisplay& display, QObject* parent)
    : QObject(parent), display_(display) {
    connect(&client_, &HttpClient::requestSent, this, [this] { ResponseHeaders.clear(); });
    connect(&client_, &HttpClient::headerBegin, this, &UpdateDownload::HttpCliHeaderBegin);
    connect(&client_, &HttpClient::headerData, this, &UpdateDownload::HttpCliHeaderData);
    connect(&client_, &HttpClient::docData, this, &UpdateDownload::HttpCliDocData);
    connect(&client_, &HttpClient::requestDone, this, &UpdateDownload::HttpCliRequestDone);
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
    if (ExpectedSizeKb > 0) {
        display_.setDownloadPosition(static_cast<int>(ReceivedBytes / 1024));
        display_.setInfoText(text("%1 из %2 Кб").arg(display_.infoText()).arg(ExpectedSizeKb));
    }
}

void UpdateDownload::HttpCliRequestDone(RequestKind kind) {
    if (kind != RequestKind::Head || ResponseHeaders.isEmpty())
        return;
    QStringList lines;
    for (const QString& line : ResponseHeaders)
        lines << normalisedHeader(line);
    const int code = statusCode(lines.first());
    if (code == 404) {
        db::userMessages().showWithNoButton(
            db::MessageKind::Error, QStringLiteral("HTTP error: %1\r\nRequest aborted.").arg(code));
        return;
    }
    ExpectedSizeKb = 0;
    for (const QString& line : lines)
        if (line.startsWith(QStringLiteral("CONTENT-LENGTH=")))
            ExpectedSizeKb = line.mid(15).toLongLong() / 1024;
}

void UpdateDownload::showFailure(const RequestResult& result, DownloadOutcome& outcome) {
    outcome.cancelled = result.cancelled;
    outcome.failure = QStringLiteral("%1 %2").arg(result.code).arg(result.reason);
    display_.setInfoText(text("Ошибка : ") + outcome.failure);
}

DownloadOutcome UpdateDownload::DownloadFile(const QString& url, const QString& localPath,
                                             DownloadPage page, const QString& sha256) {
    QFile file(localPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw UpdateError(QStringLiteral("The file \"%1\" cannot be written: %2")
                              .arg(QDir::toNativeSeparators(localPath), file.errorString()));
    page_ = page;
    display_.setInfoText(text("Загрузка"));
    ReceivedBytes = 0;
    DownloadOutcome outcome;
    const QUrl address(url);
    const RequestResult head = client_.head(address);
    if (!head.ok) {
        showFailure(head, outcome);
        return outcome;
    }
    display_.setDownloadMaximum(static_cast<int>(ExpectedSizeKb));
    display_.setDownloadPosition(0);
    Sha256 hash;
    QString writeError;
    const RequestResult get = client_.get(address, [&](QByteArrayView chunk) {
        hash.addData(chunk);
        if (file.write(chunk.data(), chunk.size()) != chunk.size() && writeError.isEmpty()) {
            writeError = file.errorString();
            client_.abort();
        }
    });
    file.close();
    if (!writeError.isEmpty())
        throw UpdateError(QStringLiteral("The file \"%1\" cannot be written: %2")
                              .arg(QDir::toNativeSeparators(localPath), writeError));
    display_.setInfoText(text("Принято %1 байт").arg(QFileInfo(localPath).size()));
    if (!get.ok) {
        showFailure(get, outcome);
        return outcome;
    }
    if (!sha256.isEmpty() && hash.hexResult() != sha256.toLower()) {
        outcome.failure = text("контрольная сумма SHA-256 не совпадает с указанной на сайте");
        display_.setInfoText(text("Ошибка : ") + outcome.failure);
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

} // namespace vendra::update
