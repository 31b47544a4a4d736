/*
 * Posts a request file to the supplier's site and records the result in the request book.
 * submitRequest builds the key and the file text from one header and passes them to
 * RequestSender::send. That method posts the file, waits for the reply and turns it into either a
 * receipt or a failure. The book is marked only after send has returned.
 */
#include "RequestSend.h"

#include "RequestFile.h"
#include "Sha256.h"

#include <QDateTime>
#include <QEventLoop>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>

namespace vendra::update {
namespace {

constexpr qint64 MaxAnswerBytes = 4096;

} // namespace

RequestSender::RequestSender(QString site, int timeoutMs)
    : site_(std::move(site)), timeoutMs_(timeoutMs) {
    // Connections are direct until setProxy is called, whatever proxy is set for the application.
    manager_.setProxy(QNetworkProxy::NoProxy);
}

void RequestSender::setProxy(const ProxySettings& proxy) {
    manager_.setProxy(proxy.networkProxy());
}

SendOutcome RequestSender::send(const QString& key, const QByteArray& file) {
    SendOutcome outcome;
    // The key becomes the end of the URL, so an invalid one is turned away before any network use.
    if (!isRequestKey(key)) {
        outcome.failure.kind = FailureKind::RequestKeyInvalid;
        return outcome;
    }
    QNetworkRequest request(QUrl(site_ + QString::fromLatin1(RequestsPath) + key));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("text/plain; charset=windows-1251"));
    Sha256 digest;
    digest.addData(file);
    request.setRawHeader(RequestDigestHeader, digest.hexResult().toLatin1());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    // Qt aborts the transfer when no bytes move for this long; finished is emitted then as well,
    // which ends the wait below.
    request.setTransferTimeout(timeoutMs_);

    QNetworkReply* reply = manager_.post(request, file);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished will not emit the signal again, so waiting for it would
    // not end. While the loop runs, other events of this thread are handled, so other slots may
    // run before send returns.
    if (!reply->isFinished())
        loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray answer = reply->read(MaxAnswerBytes);
    // Status 0 means that no HTTP answer came. Qt reports an answer such as 404 as an error too,
    // but it has a status and so goes to the next branch.
    if (reply->error() != QNetworkReply::NoError && status == 0) {
        outcome.failure = {.kind = FailureKind::SiteUnreachable,
                           .count = reply->error(),
                           .detail = reply->errorString()};
    } else if (status != 200) {
        outcome.failure = {
            .kind = FailureKind::SiteStatus,
            .count = status,
            .detail = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()};
    } else {
        // Only the first line counts, and trimming removes a carriage return: "A-17\r\nstored"
        // gives "A-17".
        const QString receipt = QString::fromLatin1(answer.split('\n').value(0)).trimmed();
        static const QRegularExpression valid(QStringLiteral("^[0-9A-Za-z-]{1,30}$"));
        if (valid.match(receipt).hasMatch()) {
            outcome.delivered = true;
            outcome.receipt = receipt;
        } else {
            outcome.failure.kind = FailureKind::NoReceipt;
        }
    }
    // The reply is left to the event loop to delete, as Qt advises for replies.
    reply->deleteLater();
    return outcome;
}

SendOutcome submitRequest(db::RequestBook& book, int requestId, const QString& customerCode,
                          RequestSender& sender) {
    const db::RequestHeader header = book.header(requestId);
    // This return comes before the book is marked, so a request that was already sent keeps its
    // state.
    if (!header.editable())
        return {false, {}, {.kind = FailureKind::RequestAlreadySent}};
    const SendOutcome outcome =
        sender.send(requestKey(customerCode, header),
                    requestFileText(customerCode, header, book.lines(requestId)));
    if (outcome.delivered)
        book.markSent(requestId, outcome.receipt, QDateTime::currentDateTime());
    else
        book.markToSend(requestId);
    return outcome;
}

} // namespace vendra::update
