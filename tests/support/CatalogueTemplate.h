#pragma once

#include "db/CatalogueSchema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QString>
#include <stdexcept>

namespace vendra::test {

// A fresh catalogue database as a copy of a template made once per test run: building one
// from the schema scripts takes seconds, a copy milliseconds. The template lies in the build
// tree under a name that changes with the schema scripts; the first test process to need it
// makes it under a lock, the others wait for it. Copies are made without forced writes.
inline void copyCatalogueTemplate(const QString& target) {
    QByteArray scripts;
    for (const db::SchemaScript& script : db::catalogueSchemaScripts())
        scripts += script.sql.toUtf8();
    const QString folder = QStringLiteral(VENDRA_TEST_TEMPLATE_DIR);
    QDir().mkpath(folder);
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(scripts, QCryptographicHash::Sha1).toHex());
    const QString templatePath = folder + QStringLiteral("/catalogue-%1.fdb").arg(name);
    QLockFile lock(templatePath + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    if (!lock.lock())
        throw std::runtime_error("cannot lock the catalogue template");
    if (!QFile::exists(templatePath)) {
        const QString building = templatePath + QStringLiteral(".new");
        QFile::remove(building);
        db::createCatalogueDatabase(building, false);
        if (!QFile::rename(building, templatePath))
            throw std::runtime_error("cannot store the catalogue template");
    }
    lock.unlock();
    if (!QFile::copy(templatePath, target) ||
        !QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner))
        throw std::runtime_error("cannot copy the catalogue template to " + target.toStdString());
}

} // namespace vendra::test
