/*
 * Owns one Firebird connection, a read transaction that is restarted after each attach, and a
 * write transaction that lives only inside write(). A lost connection is remembered in lost_, and
 * the next write or cache growth attaches again before doing its work. Attaching, creating and
 * resizing the cache refuse to run during a write, because they would replace the connection under
 * it.
 */
#include "CatalogueDb.h"

#include "FbError.h"
#include "InheritedFiles.h"
#include "PageCache.h"
#include "Statement.h"

namespace vendra::db {

const QStringList CatalogueDb::ReadTransactionParams{"isc_tpb_read", "isc_tpb_read_committed",
                                                     "isc_tpb_rec_version"};
const QStringList CatalogueDb::WriteTransactionParams{"isc_tpb_write", "isc_tpb_nowait",
                                                      "isc_tpb_concurrency"};

void WriteWork::execute(const QString& sql) {
    Statement(transaction_, sql).execute();
}

void WriteWork::commitSoFar() {
    transaction_.commit();
    // The same transaction object starts again, so the enclosing write() still has an active one
    // to commit or roll back.
    transaction_.start();
}

CatalogueDb::CatalogueDb()
    : Tran1(DB1, tpbFromNames(ReadTransactionParams)),
      TranUpdate1(DB1, tpbFromNames(WriteTransactionParams), Transaction::StartedByOwner) {}

CatalogueDb::~CatalogueDb() {
    try {
        detach();
    } catch (const FbError&) {
        // Closing at the end of the run: nothing left to report to.
    }
}

void CatalogueDb::attach(const ConnectParams& params) {
    requireNoWrite();
    DB1.attach(params);
    lost_ = false;
    KeepFromChildProcesses(params.database);
    restartRead();
}

template <typename F> decltype(auto) CatalogueDb::reattachingAfterLoss(F&& fn) {
    try {
        // The parameters are copied first, so attach() does not read them from the connection it
        // is changing.
        if (lost_)
            attach(ConnectParams(DB1.params()));
        return fn();
    } catch (const FbError& e) {
        // The loss is only noted and the failure passed on; fn is not run a second time.
        if (e.isConnectionLost())
            lost_ = true;
        throw;
    }
}

bool CatalogueDb::growPageCache(qint64 addedBytes) {
    requireNoWrite();
    const PageCacheSize cache = reattachingAfterLoss([this] { return DB1.pageCache(); });
    if (largerPageCache(params().database, cache, addedBytes) == 0)
        return false;
    // Detached first: while an attachment of ours holds the file, the engine keeps its cache.
    const ConnectParams params = DB1.params();
    DB1.detach();
    DB1.attach(params, addedBytes);
    KeepFromChildProcesses(params.database);
    restartRead();
    return true;
}

bool CatalogueDb::releasePageCache() {
    requireNoWrite();
    // The order matters: the cache is queried only on a connection that is open and not known to
    // be lost.
    if (lost_ || !DB1.isConnected() || !smallerPageCache(params().database, DB1.pageCache()))
        return false;
    const ConnectParams params = DB1.params();
    DB1.detach();
    try {
        DB1.attach(params);
    } catch (const FbError&) {
        lost_ = true; // the next write opens it again
        throw;
    }
    KeepFromChildProcesses(params.database);
    restartRead();
    return true;
}

GrownPageCache::GrownPageCache(CatalogueDb& database, qint64 addedBytes)
    : database_(database), grown_(database.growPageCache(addedBytes)) {}

GrownPageCache::~GrownPageCache() {
    if (!grown_)
        return;
    try {
        database_.releasePageCache();
    } catch (const FbError&) {
        // The import's own outcome is the one to report; the connection opens on next use.
    }
}

void CatalogueDb::create(const ConnectParams& params, int pageSize, bool forcedWrites) {
    requireNoWrite();
    DB1.create(params, pageSize, forcedWrites);
    KeepFromChildProcesses(params.database);
    restartRead();
}

void CatalogueDb::detach() {
    DB1.detach();
}

void CatalogueDb::requireNoWrite() const {
    if (writing())
        throw FbError(QStringLiteral("Cannot reconnect while a write is in progress."));
}

void CatalogueDb::restartRead() {
    if (Tran1.isActive())
        Tran1.commit();
    Tran1.start();
}

void CatalogueDb::write(const std::function<void(WriteWork&)>& fn) {
    WriteWork work(TranUpdate1);
    // A nested call leaves the depth alone and neither commits nor rolls back; what it throws
    // travels on to the outer write unless caught between.
    if (writing()) {
        fn(work);
        return;
    }
    reattachingAfterLoss([&] {
        TranUpdate1.start();
        // Raised only after any reattach, since attach() refuses while the depth is above 0.
        ++writeDepth_;
        try {
            fn(work);
            --writeDepth_;
            TranUpdate1.commit();
        } catch (...) {
            // Set to 0 rather than decremented: a failed commit arrives with the depth already at
            // 0, and another decrement would give -1.
            writeDepth_ = 0;
            try {
                TranUpdate1.rollback();
            } catch (const FbError&) {
                // The failure that brought us here is the one to report.
            }
            throw;
        }
    });
}

void CatalogueDb::execute(const QString& sql) {
    write([&](WriteWork& work) { work.execute(sql); });
}

bool CatalogueDb::executeDirect(const QString& sql) {
    try {
        execute(sql);
        return true;
    } catch (const FbError&) {
        // Inside an outer write the failure stops here, so that write goes on and may still commit
        // its other statements.
        return false;
    }
}

} // namespace vendra::db
