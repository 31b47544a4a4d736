#pragma once

#include "CatalogueTemplate.h"
#include "db/CatalogueDb.h"

#include <QStringList>
#include <QTemporaryDir>
#include <stdexcept>

namespace vendra::test {

// A fresh catalogue database (full schema, version 3.0.7) in a private temporary folder,
// attached through the embedded engine through its owner.
class CatalogueDatabase {
public:
    CatalogueDatabase() : path_(dir_.filePath(QStringLiteral("price.fdb"))) {
        copyCatalogueTemplate(path_);
        database.attach(params());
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
            if (!database.executeDirect(sql))
                throw std::runtime_error("statement failed: " + sql.toStdString());
        }
    }

private:
    QTemporaryDir dir_;
    QString path_;

public:
    db::CatalogueDb database;
};

} // namespace vendra::test
