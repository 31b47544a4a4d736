#pragma once

#include "db/CatalogueSchema.h"
#include "db/Connection.h"
#include "db/Transaction.h"

#include <QStringList>
#include <QTemporaryDir>
#include <stdexcept>

namespace vendra::test {

// A fresh catalogue database (full schema, version 3.0.7) in a private temporary folder,
// attached through the embedded engine, with the program's two transactions.
class CatalogueDatabase {
public:
    CatalogueDatabase() : path_(dir_.filePath(QStringLiteral("price.fdb"))) {
        db::createCatalogueDatabase(path_, false);
        connection.attach(params());
    }
    const QString& path() const { return path_; }
    QString folder() const { return dir_.path(); }
    db::ConnectParams params() const {
        db::ConnectParams p;
        p.database = path_;
        return p;
    }
    // Runs statements in their own committed transaction; fails the caller on error.
    void exec(const QStringList& statements) {
        for (const QString& sql : statements) {
            if (!connection.executeDirect(sql))
                throw std::runtime_error("statement failed: " + sql.toStdString());
        }
    }

private:
    QTemporaryDir dir_;
    QString path_;

public:
    db::Connection connection;
    db::Transaction read{connection, db::tpbFromNames({"isc_tpb_read", "isc_tpb_read_committed",
                                                       "isc_tpb_rec_version"})};
    db::Transaction write{
        connection, db::tpbFromNames({"isc_tpb_write", "isc_tpb_nowait", "isc_tpb_concurrency"})};
};

} // namespace vendra::test
