/*
 * Runs HTTP requests that look synchronous to the caller: head and get return when the request is
 * over, while a local event loop keeps signals and timers going. Both pass through follow, which
 * calls run once for each hop of a redirect chain. Within run, an Exchange holds the state that
 * the reply's handlers share, hands a 2xx body to the receiver chunk by chunk and records the
 * first reason to stop. reply_ is the one request that abort can reach, so requests are to be made
 * one after another.
 */
#include "HttpClient.h"

#include "SlotGuard.h"
#include "app/BuildSettings.h"
#include "app/IniFile.h"
#include "app/ProtectedText.h"

#include <QEventLoop>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace vendra::update {
namespace {

const QString Section = QStringLiteral("InternetConnect");

// Larger chunks are not faster, and the socket waits while this much is unread.
constexpr qint64 ReadBufferBytes = 256 * 1024;

constexpr int MaxRedirects = 5;

QNetworkRequest makeRequest(const QUrl& url) {
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", "Mozilla/3.0 (compatible)");
    request.setRawHeader("Accept", "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
    request.setRawHeader("Pragma", "no-cache");
    // The body as sent, so that its length is the announced Content-Length.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    // The client follows redirects itself, one request for each response: Qt's own following
    // merges the headers of all the responses into one reply.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    return request;
}

bool isSuccess(int status) {
    return status >= 200 && status <= 299;
}

// "bytes 100-199/500": the first byte and the whole size (-1 for "*").
void readContentRange(const QByteArray& value, ResponseInfo& info) {
    const QByteArray text = value.trimmed();
    if (!text.startsWith("bytes "))
        return;
    const qsizetype dash = text.indexOf('-');
    const qsizetype slash = text.indexOf('/');
    if (dash < 0 || slash < dash)
        return;
    bool ok = false;
    const qint64 start = text.mid(6, dash - 6).trimmed().toLongLong(&ok);
    if (!ok)
        return;
    info.rangeStart = start;
    const qint64 total = text.mid(slash + 1).trimmed().toLongLong(&ok);
    info.totalLength = ok ? total : -1;
}

// The values of the response the reply holds now: the final one once its body arrives.
ResponseInfo responseOf(const QNetworkReply& reply) {
    ResponseInfo info;
    info.status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    info.reason = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    bool ok = false;
    const qint64 length = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    // -1 stands for an unknown length, which the later checks skip; 0 is a real length.
    info.length = ok && length >= 0 ? length : -1;
    info.etag = reply.rawHeader("ETag");
    info.lastModified = reply.rawHeader("Last-Modified");
    info.acceptsRanges = reply.rawHeader("Accept-Ranges").trimmed().toLower() == "bytes";
    info.contentCoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    if (info.contentCoding == "identity")
        info.contentCoding.clear();
    // Location may be relative, so it is resolved against the address that answered.
    if (info.status >= 300 && info.status <= 399 && reply.hasRawHeader("Location"))
        info.location = reply.url().resolved(
            QUrl::fromEncoded(reply.rawHeader("Location").trimmed(), QUrl::StrictMode));
    // The Content-Length of a 206 covers only the part sent, so the size of the whole file has to
    // come from Content-Range.
    if (info.status == 206)
        readContentRange(reply.rawHeader("Content-Range"), info);
    else if (isSuccess(info.status))
        info.totalLength = info.length;
    return info;
}

// Fills in the scheme's default port, so that an address with an explicit 443 equals the same
// https address without one.
quint16 portOf(const QUrl& url) {
    return static_cast<quint16>(url.port(url.scheme() == QStringLiteral("https") ? 443 : 80));
}

} // namespace

ProxySettings ReadProxySettings(app::IniFile& ini) {
    ProxySettings proxy;
    proxy.host = ini.readString(Section, QStringLiteral("Proxy"), {}).trimmed();
    const int port = ini.readInteger(Section, QStringLiteral("ProxyPort"), 80);
    // A port outside 1 to 65535 would be cut by the cast to 16 bits, so 80 replaces it.
    proxy.port = port > 0 && port <= 65535 ? static_cast<quint16>(port) : 80;
    proxy.user = ini.readString(Section, QStringLiteral("ProxyUsername"), {});
    proxy.password = app::ReadProtectedKey(ini, Section, QStringLiteral("ProxyPassword"), {},
                                           build::CredentialKeys.proxyPassword);
    return proxy;
}

Failure AnnouncedOverLimit(qint64 announced, qint64 limit) {
    return {.kind = FailureKind::SiteAnnouncesTooMuch, .available = announced, .limit = limit};
}

bool IsSameSiteRedirect(const QUrl& from, const QUrl& to) {
    // A target with a user name or password in it is refused even on the same host.
    if (to.host().compare(from.host(), Qt::CaseInsensitive) != 0 || !to.userInfo().isEmpty())
        return false;
    // Moving up from http to https is allowed whatever the ports. Any other redirect must keep
    // both scheme and port, so https to http is refused.
    if (from.scheme() == QStringLiteral("http") && to.scheme() == QStringLiteral("https"))
        return true;
    return to.scheme() == from.scheme() && portOf(to) == portOf(from);
}

HttpClient::HttpClient(QObject* parent)
    : QObject(parent), maxBodyBytes_(build::MaxDownloadBytes),
      connectTimeout_(std::chrono::seconds(build::ConnectTimeoutSeconds)),
      inactivityTimeout_(std::chrono::seconds(build::InactivityTimeoutSeconds)) {
    // Without this the manager would use the application's proxy settings; requests go out
    // directly until setProxy is called.
    manager_.setProxy(QNetworkProxy::NoProxy);
}

QNetworkProxy ProxySettings::networkProxy() const {
    // An empty host means no proxy, so setProxy with such settings switches an earlier one off.
    if (host.isEmpty())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    return QNetworkProxy(QNetworkProxy::HttpProxy, host, port, user, password);
}

void HttpClient::setProxy(const ProxySettings& proxy) {
    manager_.setProxy(proxy.networkProxy());
}

void HttpClient::setTimeouts(std::chrono::milliseconds connect,
                             std::chrono::milliseconds inactivity) {
    connectTimeout_ = connect;
    inactivityTimeout_ = inactivity;
}

RequestResult HttpClient::head(const QUrl& url) {
    // With no receiver no body is handed on, and the limit of -1 leaves just maxBodyBytes_.
    return follow(RequestKind::Head, url, nullptr, {}, -1);
}

RequestResult HttpClient::get(const QUrl& url, const BodyReceiver& receiver,
                              const RangeRequest& range, qint64 limit) {
    // The receiver is passed by address, which holds because the call does not return before the
    // request is over.
    return follow(RequestKind::Get, url, &receiver, range, limit);
}

RequestResult HttpClient::follow(RequestKind kind, const QUrl& url, const BodyReceiver* receiver,
                                 const RangeRequest& range, qint64 limit) {
    QUrl current = url;
    for (int redirects = 0;; ++redirects) {
        RequestResult result = run(kind, current, receiver, range, limit);
        const QUrl& target = result.response.location;
        // run reports a 3xx as a SiteStatus failure. A request that the client ended for its own
        // reasons has another kind and is not followed, nor is a 304 without a Location.
        const bool redirect = result.failure.kind == FailureKind::SiteStatus &&
                              result.failure.count >= 300 && result.failure.count <= 399;
        if (!redirect || !target.isValid())
            return result;
        // Compared with the previous hop. As each hop must keep the host, the chain cannot leave
        // the first one.
        if (!IsSameSiteRedirect(current, target)) {
            result.failure = {.kind = FailureKind::SiteRedirect, .value = target.toDisplayString()};
            return result;
        }
        // Five redirects are followed, so at most six requests go out; a sixth redirect ends here.
        if (redirects == MaxRedirects) {
            result.failure = {.kind = FailureKind::SiteTooManyRedirects, .limit = MaxRedirects};
            return result;
        }
        current = target;
    }
}

void HttpClient::abort() {
    // Outside a request there is nothing to end. Inside one, the abort finishes the reply, its
    // event loop quits and run reports the result as cancelled.
    if (reply_)
        reply_->abort();
}

void HttpClient::announceHeaders(QNetworkReply& reply) {
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means that no response has arrived, so there are no headers to announce.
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

// The state of one request while its event loop runs.
struct HttpClient::Exchange {
    QNetworkReply& reply;
    const BodyReceiver* receiver;
    qint64 limit; // the most this body may bring
    bool begun = false;
    bool handOn = false; // a 2xx body, taken by the receiver
    ResponseInfo response;
    qint64 received = 0;
    Failure failure = {}; // the client's own reason to end the request
    bool cut = false;

    // The first reason wins: later calls return at once. The failure is stored before abort()
    // because that can emit finished() and run handlers before it returns, and they must find it
    // set.
    void fail(const Failure& why, bool bodyCut = false) {
        if (failure.failed())
            return;
        failure = why;
        cut = bodyCut;
        reply.abort();
    }

    // The response's body starts: only a 2xx body that fits is handed on.
    void beginBody() {
        begun = true;
        response = responseOf(reply);
        // The body of an error page is still read by run, but dropped.
        if (!receiver || !isSuccess(response.status))
            return;
        // An unknown length of -1 passes here; accept then counts the bytes as they come.
        if (response.length > limit)
            return fail(AnnouncedOverLimit(response.length, limit));
        Failure refused;
        // begin can refuse the body by returning a failure, and a failure reported by RunGuarded
        // ends the request in the same way. An exception must not travel through Qt's signal
        // delivery.
        RunGuarded([&] { refused = receiver->begin ? receiver->begin(response) : Failure(); },
                   [&](const Failure& error) { refused = error; });
        if (refused.failed())
            return fail(refused);
        handOn = true;
    }

    // False when the chunk must not be handed on; the request is ended then.
    bool accept(qint64 length) {
        // Tested before the chunk is handed on, so the receiver does not get a byte too many: with
        // 900 of 1000 bytes received, a chunk of 200 is refused whole.
        if (response.length >= 0 && received + length > response.length) {
            fail({.kind = FailureKind::SiteMoreThanAnnounced, .limit = response.length});
            return false;
        }
        if (received + length > limit) {
            fail({.kind = FailureKind::SiteTooMuch, .limit = limit});
            return false;
        }
        return true;
    }
};

RequestResult HttpClient::run(RequestKind kind, const QUrl& url, const BodyReceiver* receiver,
                              const RangeRequest& range, qint64 limit) {
    QNetworkRequest request = makeRequest(url);
    // An offset of 0 asks for the whole file. If-Range makes the server send the whole file
    // instead of a part when its copy has changed, so a resumed request may be answered with 200.
    if (range.from > 0) {
        request.setRawHeader("Range", "bytes=" + QByteArray::number(range.from) + '-');
        if (!range.ifRange.isEmpty())
            request.setRawHeader("If-Range", range.ifRange);
    }
    QNetworkReply* reply =
        kind == RequestKind::Head ? manager_.head(request) : manager_.get(request);
    reply->setReadBufferSize(ReadBufferBytes);
    // Set before requestSent is emitted, so that a handler can already abort.
    reply_ = reply;
    emit requestSent(kind);

    // The caller's limit can only lower the general one, and a negative limit means none of its
    // own. Bytes from an earlier attempt count too: with a ceiling of 1000 and a resume at 400,
    // 600 more may come.
    const qint64 ceiling = limit >= 0 ? std::min(limit, maxBodyBytes_) : maxBodyBytes_;
    Exchange exchange{*reply, receiver, std::max<qint64>(ceiling - range.from, 0)};

    QTimer connectTimer;
    connectTimer.setSingleShot(true);
    QTimer silenceTimer;
    silenceTimer.setSingleShot(true);
    connect(&connectTimer, &QTimer::timeout, this, [&] {
        exchange.fail({.kind = FailureKind::SiteConnectTimeout, .limit = connectTimeout_.count()});
    });
    // Not started until the server is first heard; up to then the connect timer is in charge.
    // Running dry after some bytes counts as a cut transfer.
    connect(&silenceTimer, &QTimer::timeout, this, [&] {
        exchange.fail({.kind = FailureKind::SiteSilent, .limit = inactivityTimeout_.count()},
                      exchange.received > 0);
    });
    // Any sign of the server: connected, and silent from now on only for so long.
    auto heard = [&] {
        connectTimer.stop();
        silenceTimer.start(inactivityTimeout_);
    };
    connect(reply, &QNetworkReply::requestSent, this, heard);
    connect(reply, &QNetworkReply::metaDataChanged, this, [&, reply] {
        heard();
        announceHeaders(*reply);
    });
    // One buffer for every chunk: no allocation per chunk on this thread.
    QByteArray buffer(ReadBufferBytes, Qt::Uninitialized);
    // The first data starts the body. A response without a body does not get here, so the
    // receiver's begin is not called for it.
    connect(reply, &QIODevice::readyRead, this, [&, reply] {
        heard();
        if (!exchange.begun && !exchange.failure.failed())
            exchange.beginBody();
        qint64 length = 0;
        // A handler of docData may have aborted the request.
        while (reply->isOpen() && (length = reply->read(buffer.data(), buffer.size())) > 0) {
            // Reading on without using the data empties the limited read buffer; otherwise the
            // transfer of an unwanted body would stall.
            if (!exchange.handOn || exchange.failure.failed())
                continue;
            if (!exchange.accept(length))
                return;
            RunGuarded([&] { receiver->chunk(QByteArrayView(buffer.constData(), length)); },
                       [&](const Failure& error) { exchange.fail(error); });
            if (exchange.failure.failed())
                return;
            // Counted after the receiver has taken the chunk, so received leaves out a chunk that
            // it failed on.
            exchange.received += length;
            emit docData(length, exchange.received);
        }
    });
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A handler of requestSent may have aborted the request already. Its finished() is then past,
    // and the loop would wait for a signal that does not come again.
    if (!reply->isFinished()) {
        connectTimer.start(connectTimeout_);
        loop.exec();
    }
    // The loop also ends when the application exits: such a request did not finish.
    if (!reply->isFinished())
        exchange.fail({.kind = FailureKind::RequestUnfinished});
    connectTimer.stop();
    silenceTimer.stop();

    RequestResult result;
    // Without a body nothing was stored, so the values are read from the reply now.
    result.response = exchange.begun ? exchange.response : responseOf(*reply);
    result.received = exchange.received;
    const ResponseInfo& response = result.response;
    const QNetworkReply::NetworkError error = reply->error();
    // The order of these tests matters. The client's own failure comes first, because its abort
    // leaves the reply with OperationCanceledError, which would pass for a cancellation. The
    // status comes before the network error, because Qt also reports a 404 as an error.
    if (exchange.failure.failed()) {
        result.failure = exchange.failure;
        result.cut = exchange.cut;
    } else if (response.status != 0 && !isSuccess(response.status)) {
        result.failure = {
            .kind = FailureKind::SiteStatus, .count = response.status, .detail = response.reason};
    } else if (error != QNetworkReply::NoError) {
        // A cancelled request is not a cut one. A connection lost after the receiver accepted the
        // body is.
        result.cancelled = error == QNetworkReply::OperationCanceledError;
        result.cut = !result.cancelled && exchange.handOn;
        result.failure = {
            .kind = FailureKind::SiteUnreachable, .count = error, .detail = reply->errorString()};
    } else if (response.status == 0) {
        result.failure = {.kind = FailureKind::SiteNoResponse};
    } else if (kind == RequestKind::Get && response.length >= 0 &&
               exchange.received != response.length) {
        result.cut = true;
        result.failure = {.kind = FailureKind::SiteCut,
                          .needed = response.length,
                          .available = exchange.received};
    } else {
        result.ok = true;
    }
    // The handlers refer to local variables of this call, while the reply lives on until
    // deleteLater takes effect, so they must be detached before returning.
    reply->disconnect(this);
    // Cleared before requestDone, so that an abort from its handler does nothing.
    reply_ = nullptr;
    reply->deleteLater();
    emit requestDone(kind);
    return result;
}

} // namespace vendra::update
