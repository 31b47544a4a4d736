/*
 * Sizes a server catalogue's cache from the page count read over the open connection, and attaches
 * a second time only when the header has to change.
 */
#include "ServerPageCache.h"

#include "CatalogueDb.h"
#include "DatabaseName.h"
#include "FbError.h"
#include "Statement.h"

#include <algorithm>

namespace vendra::db {

int serverPageBuffersFor(qint64 pages) {
    // Doubled and clamped in 64 bits, so the cast cannot overflow: 10,000 pages give 25,000,
    // 50,000 give 100,000, 100,000 give 131,072.
    return static_cast<int>(std::clamp<qint64>(2 * std::max<qint64>(pages, 0), MinServerPageBuffers,
                                               MaxServerPageBuffers));
}

int setServerPageBuffers(CatalogueDb& database, int buffers) {
    if (DatabaseName::parse(database.params().database).inProcess())
        return 0;
    if (buffers <= 0) {
        Statement pages(database.readTransaction(),
                        QStringLiteral("select mon$pages from mon$database"));
        pages.execute();
        if (!pages.fetch())
            throw FbError(QStringLiteral("The server tells nothing of the database's pages."));
        buffers = serverPageBuffersFor(pages.value(0).toInt64());
        pages.close();
    }
    if (database.connection().pageCache().headerBuffers == buffers)
        return buffers;
    // A copy, so that the parameters of `database` itself stay without the header request.
    ConnectParams params = database.params();
    params.headerPageBuffers = buffers;
    Connection writer;
    writer.attach(params);
    writer.detach();
    return buffers;
}

} // namespace vendra::db
