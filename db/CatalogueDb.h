#pragma once

#include "Connection.h"
#include "Transaction.h"

#include <QString>
#include <functional>

namespace vendra::db {

class CatalogueDb;

// The write in progress, handed to the function given to CatalogueDb::write. Statements run
// in its transaction; only the owner ends it.
class WriteWork {
public:
    Transaction& transaction() const { return transaction_; }
    // Runs one statement without parameters.
    void execute(const QString& sql);
    // Makes the work so far permanent and goes on in a fresh transaction (a script's
    // COMMIT WORK). A failure after it rolls back only what follows.
    void commitSoFar();

private:
    friend class CatalogueDb;
    explicit WriteWork(Transaction& transaction) : transaction_(transaction) {}
    Transaction& transaction_;
};

// The one owner of a catalogue database connection: the connection DB1, the read
// transaction Tran1 that every dataset and query reads through, and the write transaction
// TranUpdate1. Every change to the database goes through write(): its transaction starts
// there and is committed when the function returns, rolled back when it throws.
class CatalogueDb {
public:
    static const QStringList ReadTransactionParams;
    static const QStringList WriteTransactionParams;

    CatalogueDb();
    ~CatalogueDb();
    CatalogueDb(const CatalogueDb&) = delete;
    CatalogueDb& operator=(const CatalogueDb&) = delete;

    // (Re)connects and starts the read transaction. A reconnect attaches anew before the old
    // attachment closes, so the embedded engine keeps the file open.
    void attach(const ConnectParams& params);
    // Creates a new database file (see Connection::create) and attaches to it.
    void create(const ConnectParams& params, int pageSize = 8192, bool forcedWrites = true);
    void detach();
    // Before a write that adds about `addedBytes` to the database: when a local file would
    // get a larger cache once grown (largerPageCache), closes the connection and opens it
    // again with that cache (the read transaction starts anew; datasets read on). The engine
    // sizes the cache only when it opens the file, so it takes the new one only when no other
    // attachment of this process holds the file. Returns whether it reopened.
    bool growPageCache(qint64 addedBytes);
    // After such a write: when the engine's cache is larger than the one the file is opened
    // with for reading (smallerPageCache), closes the connection and opens it again, so that
    // the engine frees the larger cache (it keeps it while another attachment of this process
    // holds the file). Returns whether it reopened.
    bool releasePageCache();
    bool isConnected() const { return DB1.isConnected(); }
    const ConnectParams& params() const { return DB1.params(); }

    Connection& connection() { return DB1; }
    Transaction& readTransaction() { return Tran1; }

    // Runs fn in the write transaction and commits when it returns; rolls back and rethrows
    // when it throws. A write inside a write joins the outer one, which commits or rolls
    // back the whole.
    void write(const std::function<void(WriteWork&)>& fn);
    // One statement as its own write; throws on failure.
    void execute(const QString& sql);
    // One statement as its own write; a failure is reported only as false.
    bool executeDirect(const QString& sql);
    bool writing() const { return writeDepth_ > 0; }

private:
    void requireNoWrite() const;
    void restartRead();
    // Runs fn, noting a lost connection: after a write or a cache change that failed because
    // the server went away, the next one attaches anew first (and fails as a lost connection
    // again while the server is still away).
    template <typename F> decltype(auto) reattachingAfterLoss(F&& fn);

    Connection DB1;
    Transaction Tran1;
    Transaction TranUpdate1;
    int writeDepth_ = 0;
    bool lost_ = false;
};

// The page cache of a write that grows the database (an import): grown, when the file will
// want a larger one, for as long as this lives, and given back at its end, whether the write
// committed or not (CatalogueDb::growPageCache, releasePageCache). A failure to give it back
// leaves the connection to be opened again by the next write.
class GrownPageCache {
public:
    GrownPageCache(CatalogueDb& database, qint64 addedBytes);
    ~GrownPageCache();
    GrownPageCache(const GrownPageCache&) = delete;
    GrownPageCache& operator=(const GrownPageCache&) = delete;

    bool grown() const { return grown_; }

private:
    CatalogueDb& database_;
    bool grown_ = false;
};

} // namespace vendra::db
