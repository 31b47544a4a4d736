#pragma once

#include "db/Connection.h"

#include <QTemporaryDir>

namespace vendra::test {

// An empty database file in a private temporary folder, created through the embedded
// engine and removed with the folder.
class ScratchDatabase {
public:
    ScratchDatabase() : path_(dir_.filePath(QStringLiteral("scratch.fdb"))) {
        db::Connection connection;
        connection.create(params());
    }
    const QString& path() const { return path_; }
    db::ConnectParams params() const {
        db::ConnectParams p;
        p.database = path_;
        p.user = QStringLiteral("SYSDBA");
        return p;
    }
    QString folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QString path_;
};

} // namespace vendra::test
