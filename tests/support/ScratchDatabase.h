#pragma once

#include "db/Connection.h"

#include <QTemporaryDir>

namespace vendra::test {

// An empty database file in a private temporary folder, created through the embedded
// engine and removed with the folder. Its default character set is WIN1251 unless given;
// params() connect with WIN1251 either way.
class ScratchDatabase {
public:
    explicit ScratchDatabase(const QString& defaultCharset = QStringLiteral("WIN1251"))
        : path_(dir_.filePath(QStringLiteral("scratch.fdb"))) {
        db::ConnectParams creation = params();
        creation.charset = defaultCharset;
        db::Connection connection;
        connection.create(creation);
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
