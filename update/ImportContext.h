#pragma once

#include "ImportProgress.h"
#include "db/DbValue.h"

#include <QString>

namespace vendra::app {
class TDM;
}
namespace vendra::db {
class Transaction;
}

namespace vendra::update {

// What every import works with: the data module (connection, transactions, scratch
// statement, shared datasets), the progress display and the temporary folder.
struct ImportContext {
    app::TDM& dm;
    ImportProgress& progress;
    QString tempFolder; // ends with "/"
};

// The write transaction of one file: starts it (committing one the connection left open,
// which holds nothing), and rolls it back when the scope is left without commit().
class WriteScope {
public:
    explicit WriteScope(db::Transaction& transaction);
    ~WriteScope();
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;
    void commit();

private:
    db::Transaction& transaction_;
};

// Runs one statement in its own short write transaction and commits it. Unlike the
// connection's executeDirect, a failure is an error: a table that was not emptied or prices
// that were not cleared must not pass unnoticed.
void RunDirect(app::TDM& dm, const QString& sql);

// The first column of the first row of a select, through the read transaction; null when
// there is no row.
db::DbValue QueryValue(app::TDM& dm, const QString& sql);

// Remembers the status text; put back when it was not empty, otherwise the completion text
// of the step, once the step has finished.
class StatusRestore {
public:
    explicit StatusRestore(ImportProgress& progress)
        : progress_(progress), remembered_(progress.statusText()) {}
    void finish(const QString& completion) {
        progress_.showStatus(remembered_.isEmpty() ? completion : remembered_);
    }

private:
    ImportProgress& progress_;
    QString remembered_;
};

} // namespace vendra::update
