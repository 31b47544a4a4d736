#include "HttpClient.h"

#include "app/BuildSettings.h"
#include "app/IniFile.h"
#include "app/ProtectedText.h"

#include <QEventLoop>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace vendra::update {
namespace {

const QString Section = QStringLiteral("InternetConnect");

// Larger chunks are not faster, and the socket waits while this much is unread.
constexpr qint64 ReadBufferBytes = 256 * 1024;

QNetworkRequest makeRequest(const QUrl& url) {
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", "Mozilla/3.0 (compatible)");
    request.setRawHeader("Accept", "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
    request.setRawHeader("Pragma", "no-cache");
    // The body as sent, so that its length is the announced Content-Length.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    return request;
}

} // namespace

ProxySettings ReadProxySettings(app::IniFile& ini) {
    ProxySettings proxy;
    proxy.host = ini.readString(Section, QStringLiteral("Proxy"), {}).trimmed();
    const int port = ini.readInteger(Section, QStringLiteral("ProxyPort"), 80);
    proxy.port = port > 0 && port <= 65535 ? static_cast<quint16>(port) : 80;
    proxy.user = ini.readString(Section, QStringLiteral("ProxyUsername"), {});
    proxy.password = app::ReadProtectedKey(ini, Section, QStringLiteral("ProxyPassword"), {},
                                           build::CredentialKeys.proxyPassword);
    return proxy;
}

HttpClient::HttpClient(QObject* parent) : QObject(parent), maxBodyBytes_(build::MaxDownloadBytes) {
    manager_.setProxy(QNetworkProxy::NoProxy);
}

void HttpClient::setProxy(const ProxySettings& proxy) {
    if (proxy.host.isEmpty()) {
        manager_.setProxy(QNetworkProxy::NoProxy);
        return;
    }
    manager_.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, proxy.host, proxy.port, proxy.user,
                                    proxy.password));
}

RequestResult HttpClient::head(const QUrl& url) {
    return run(RequestKind::Head, url, nullptr);
}

RequestResult HttpClient::get(const QUrl& url, const BodySink& sink) {
    return run(RequestKind::Get, url, &sink);
}

void HttpClient::abort() {
    if (reply_)
        reply_->abort();
}

void HttpClient::announceHeaders(QNetworkReply& reply) {
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 0)
        return;
    const bool http2 = reply.attribute(QNetworkRequest::Http2WasUsedAttribute).toBool();
    emit headerBegin();
    emit headerData(
        QStringLiteral("%1 %2 %3")
            .arg(http2 ? QStringLiteral("HTTP/2") : QStringLiteral("HTTP/1.1"))
            .arg(status)
            .arg(reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
    for (const auto& [name, value] : reply.rawHeaderPairs())
        emit headerData(QString::fromLatin1(name) + QStringLiteral(": ") +
                        QString::fromLatin1(value));
}

RequestResult HttpClient::run(RequestKind kind, const QUrl& url, const BodySink* sink) {
    const QNetworkRequest request = makeRequest(url);
    QNetworkReply* reply =
        kind == RequestKind::Head ? manager_.head(request) : manager_.get(request);
    reply->setReadBufferSize(ReadBufferBytes);
    reply_ = reply;
    emit requestSent(kind);

    qint64 announced = -1;
    qint64 received = 0;
    QString ownFailure;
    connect(reply, &QNetworkReply::metaDataChanged, this, [&, reply] {
        bool ok = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        announced = ok ? length : -1;
        announceHeaders(*reply);
    });
    // One buffer for every chunk: no allocation per chunk on this thread.
    QByteArray buffer(ReadBufferBytes, Qt::Uninitialized);
    connect(reply, &QIODevice::readyRead, this, [&, reply] {
        qint64 length = 0;
        // A handler of docData may have aborted the request.
        while (reply->isOpen() && (length = reply->read(buffer.data(), buffer.size())) > 0) {
            if (kind == RequestKind::Head || !ownFailure.isEmpty())
                continue;
            const qint64 limit = announced >= 0 ? announced : maxBodyBytes_;
            if (received + length > limit) {
                ownFailure =
                    announced >= 0
                        ? QStringLiteral("More data than the announced %1 bytes").arg(limit)
                        : QStringLiteral("The file is larger than %1 bytes").arg(limit);
                reply->abort();
                return;
            }
            (*sink)(QByteArrayView(buffer.constData(), length));
            received += length;
            emit docData(length, received);
        }
    });
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();

    RequestResult result;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    if (!ownFailure.isEmpty()) {
        result.reason = ownFailure;
    } else if (status >= 400) {
        result.code = status;
        result.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    } else if (error != QNetworkReply::NoError) {
        result.cancelled = error == QNetworkReply::OperationCanceledError;
        result.code = error;
        result.reason = reply->errorString();
    } else if (kind == RequestKind::Get && announced >= 0 && received != announced) {
        result.reason = QStringLiteral("The connection ended after %1 of %2 bytes")
                            .arg(received)
                            .arg(announced);
    } else {
        result.ok = true;
        result.code = status;
        result.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    }
    reply->disconnect(this);
    reply_ = nullptr;
    reply->deleteLater();
    emit requestDone(kind);
    return result;
}

} // namespace vendra::update
