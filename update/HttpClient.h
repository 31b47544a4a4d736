#pragma once

#include <QByteArrayView>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>

class QNetworkReply;

namespace vendra::app {
class IniFile;
}

namespace vendra::update {

// The proxy of the configuration file's section "InternetConnect"; an empty host means a
// direct connection.
struct ProxySettings {
    QString host;
    quint16 port = 80;
    QString user;
    QString password;
};

// Reads Proxy, ProxyPort (default 80), ProxyUsername and the protected ProxyPassword.
ProxySettings ReadProxySettings(app::IniFile& ini);

enum class RequestKind { Head, Get };

struct RequestResult {
    bool ok = false;        // a response below 400 with its whole body
    bool cancelled = false; // abort() ended it
    int code = 0;           // the response's status, or the client's own error code
    QString reason;         // the reason phrase, or the client's text
};

// Blocking HEAD and GET over HTTP or HTTPS: each waits in a local event loop, so the
// window's events keep flowing. TLS uses the system's certificate store and a certificate
// error fails the request. A GET body goes to the sink as it arrives and stops at its
// Content-Length, or at the size limit when the server announces none.
class HttpClient : public QObject {
    Q_OBJECT
public:
    explicit HttpClient(QObject* parent = nullptr);

    void setProxy(const ProxySettings& proxy);
    void setMaxBodyBytes(qint64 limit) { maxBodyBytes_ = limit; }

    using BodySink = std::function<void(QByteArrayView chunk)>;
    RequestResult head(const QUrl& url);
    RequestResult get(const QUrl& url, const BodySink& sink);

    // Ends the running request; it returns as cancelled.
    void abort();
    bool busy() const { return !reply_.isNull(); }

signals:
    void requestSent(vendra::update::RequestKind kind);
    // A response starts; its status line and header lines follow one by one.
    void headerBegin();
    void headerData(const QString& line);
    void docData(qint64 chunkLength, qint64 received);
    void requestDone(vendra::update::RequestKind kind);

private:
    RequestResult run(RequestKind kind, const QUrl& url, const BodySink* sink);
    void announceHeaders(QNetworkReply& reply);

    QNetworkAccessManager manager_;
    QPointer<QNetworkReply> reply_;
    qint64 maxBodyBytes_;
};

} // namespace vendra::update
