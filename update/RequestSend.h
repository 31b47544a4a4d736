#pragma once

#include "Failure.h"

#include "HttpClient.h"
#include "db/RequestBook.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>

namespace vendra::update {

// The supplier's answer to a request that was sent.
struct SendOutcome {
    bool delivered = false; // the site stored the request and gave a receipt
    QString receipt;
    Failure failure = {}; // why not
};

// The path below the supplier's site that takes requests; the key follows it.
inline constexpr char RequestsPath[] = "/protect/orders/";
// The header with the SHA-256 of the request file, in lower-case hex.
inline constexpr char RequestDigestHeader[] = "X-Content-SHA256";

// Posts request files to the supplier's site: the same site, scheme and proxy as the update
// channel; no redirect is followed, TLS uses the system's certificate store and a certificate
// error fails, and an answer that does not come within the time limit fails.
class RequestSender {
public:
    // site: "http(s)://host[:port]", as SupplierSiteAddress() gives it.
    explicit RequestSender(QString site, int timeoutMs = 30000);
    void setProxy(const ProxySettings& proxy);

    // Sends one request file under its key. The receipt is the first line of a 200 answer:
    // up to 30 letters, digits and dashes.
    SendOutcome send(const QString& key, const QByteArray& file);

private:
    QString site_;
    int timeoutMs_;
    QNetworkAccessManager manager_;
};

// Sends a draft to the supplier and records the outcome: sent, with the receipt and the time,
// or still a draft, waiting to be sent ("к отправке"). A sent request is not sent again.
SendOutcome submitRequest(db::RequestBook& book, int requestId, const QString& customerCode,
                          RequestSender& sender);

} // namespace vendra::update
