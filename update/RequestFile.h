#pragma once

#include "db/RequestBook.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace vendra::update {

// The text file in which a request travels to the supplier, in the packages' conventions:
// Windows-1251, "|" between fields, CR LF after each line, numbers with "." (see
// REQUEST_FILE.md). The header line holds the customer number, the request number, its date,
// rate, total, euro total, line count and note; then one line a product.
QByteArray requestFileText(const QString& customerCode, const db::RequestHeader& header,
                           const std::vector<db::RequestLine>& lines);

// The header line of a request file, as the supplier's side reads it.
struct RequestFileHeader {
    QString customerCode;
    QString number;
    QString date; // dd.mm.yyyy
    QString rate;
    QString total;
    QString totalEuro;
    int lineCount = 0;
    QString note;
};
// Empty when the first line is not a header line.
std::optional<RequestFileHeader> readRequestFileHeader(const QByteArray& text);

// The key under which the supplier keeps a request: the same request sent again, after an
// answer that never came, is stored once. Letters and digits of the customer number, the
// request number and the request's date.
QString requestKey(const QString& customerCode, const db::RequestHeader& header);
// Whether a text may be a request key (and so a file name on the supplier's side).
bool isRequestKey(const QString& key);

} // namespace vendra::update
