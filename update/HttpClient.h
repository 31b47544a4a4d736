#pragma once

#include "Failure.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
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

    // The proxy as Qt's network access takes it: no proxy for an empty host.
    QNetworkProxy networkProxy() const;
};

// Reads Proxy, ProxyPort (default 80), ProxyUsername and the protected ProxyPassword.
ProxySettings ReadProxySettings(app::IniFile& ini);

enum class RequestKind { Head, Get };

// What the final response of a request said (never a redirect's), as values.
struct ResponseInfo {
    int status = 0;
    QString reason;
    qint64 length = -1;      // Content-Length; -1 when absent
    qint64 rangeStart = -1;  // a 206's first byte (Content-Range); -1 otherwise
    qint64 totalLength = -1; // the whole file's size, from Content-Range; -1 when unknown
    QByteArray etag;
    QByteArray lastModified;
    bool acceptsRanges = false; // "Accept-Ranges: bytes"
    QUrl location;              // where a 3xx sends the client, resolved; empty otherwise
    // Content-Encoding in lower case; empty for none or "identity". The client asks for none,
    // yet a server may still send one: the body is handed on as it came.
    QByteArray contentCoding;
};

struct RequestResult {
    bool ok = false;        // finished with a 2xx status and its whole body
    bool cancelled = false; // abort() ended it
    bool cut = false;       // the body broke off: the connection ended or fell silent
    Failure failure;        // what went wrong; kind None when ok
    ResponseInfo response;
    qint64 received = 0; // body bytes handed on
};

// Where a GET body goes. begin sees the response before its first byte (only a 2xx body is
// handed on) and returns no failure to take it, or the failure that ends the request.
struct BodyReceiver {
    std::function<Failure(const ResponseInfo& response)> begin;
    std::function<void(QByteArrayView chunk)> chunk;
};

// A GET of the rest of a file: from its byte `from`, only if it is still the file that
// ifRange (an ETag or a Last-Modified date) names.
struct RangeRequest {
    qint64 from = 0;
    QByteArray ifRange;
};

// Blocking HEAD and GET over HTTP or HTTPS: each waits in a local event loop, so the
// window's events keep flowing. TLS uses the system's certificate store and a certificate
// error fails the request. A redirect is followed only on the same site (scheme, host and
// port, or from http to https on the same host). A GET body goes to its receiver as it
// arrives; it may never make the file larger than the size limit, whatever the server
// announces, nor grow past its announced length. A connection not made within the connect
// timeout, or no byte for the inactivity timeout, fails the request.
class HttpClient : public QObject {
    Q_OBJECT
public:
    explicit HttpClient(QObject* parent = nullptr);

    void setProxy(const ProxySettings& proxy);
    void setMaxBodyBytes(qint64 limit) { maxBodyBytes_ = limit; }
    qint64 maxBodyBytes() const { return maxBodyBytes_; }
    void setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds inactivity);

    RequestResult head(const QUrl& url);
    // limit, when not negative, lowers the size limit for this request.
    RequestResult get(const QUrl& url, const BodyReceiver& receiver, const RangeRequest& range = {},
                      qint64 limit = -1);

    // Ends the running request; it returns as cancelled.
    void abort();
    bool busy() const { return !reply_.isNull(); }

signals:
    void requestSent(vendra::update::RequestKind kind);
    // A response starts; its status line and header lines follow one by one, for display.
    void headerBegin();
    void headerData(const QString& line);
    void docData(qint64 chunkLength, qint64 received);
    void requestDone(vendra::update::RequestKind kind);

private:
    struct Exchange;
    // Runs the request and the redirects it is allowed to follow.
    RequestResult follow(RequestKind kind, const QUrl& url, const BodyReceiver* receiver,
                         const RangeRequest& range, qint64 limit);
    // One request, one response.
    RequestResult run(RequestKind kind, const QUrl& url, const BodyReceiver* receiver,
                      const RangeRequest& range, qint64 limit);
    void announceHeaders(QNetworkReply& reply);

    QNetworkAccessManager manager_;
    QPointer<QNetworkReply> reply_;
    qint64 maxBodyBytes_;
    std::chrono::milliseconds connectTimeout_;
    std::chrono::milliseconds inactivityTimeout_;
};

// The failure of a response that announces more than the limit allows.
Failure AnnouncedOverLimit(qint64 announced, qint64 limit);

// A redirect the client follows: to the same scheme, host and port as from, or from http to
// https on the same host.
bool IsSameSiteRedirect(const QUrl& from, const QUrl& to);

} // namespace vendra::update
