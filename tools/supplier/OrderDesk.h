#pragma once

#include <QString>
#include <QTextStream>

namespace httplib {
class Server;
}

namespace vendra::supplier {

// Takes customers' requests at POST /protect/orders/KEY into the folder: KEY.txt holds the
// file as sent, KEY.receipt the receipt number given for it. The body must match its
// X-Content-SHA256 header. The same key sent again with the same file gets the same receipt
// and is stored once; with another file it is refused (409).
void AddOrderDesk(httplib::Server& server, const QString& folder);

// Lists the requests received in the folder: receipt, customer, request number, date, total,
// line count, oldest receipt first.
void ListRequests(const QString& folder, QTextStream& out);

} // namespace vendra::supplier
