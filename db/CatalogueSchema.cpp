#include "CatalogueSchema.h"

#include "CatalogueDb.h"
#include "FbError.h"
#include "ScriptRunner.h"

#include <QFile>
#include <QFileInfo>
#include <memory>

namespace vendra::db {

namespace {

// Each file may use the objects of the files before it.
constexpr const char* ScriptOrder[] = {"01_tables.sql", "02_indexes.sql", "functions.sql",
                                       "03_procedures.sql", "04_data.sql", "05_seats.sql"};

void checkTarget(const QString& path) {
    const QFileInfo target(path);
    if (target.exists())
        throw FbError(
            QStringLiteral("Cannot create the database %1: the file already exists.").arg(path));
    const QFileInfo folder(target.absolutePath());
    if (!folder.isDir())
        throw FbError(QStringLiteral("Cannot create the database %1: the folder %2 does not exist.")
                          .arg(path, folder.filePath()));
    if (!folder.isWritable())
        throw FbError(
            QStringLiteral("Cannot create the database %1: the folder %2 is not writable.")
                .arg(path, folder.filePath()));
}

void runScript(CatalogueDb& database, const SchemaScript& script) {
    try {
        database.write([&](WriteWork& work) { ScriptRunner::run(script.sql, work); });
    } catch (const FbError& e) {
        throw FbError(e.codes(), script.name + QStringLiteral(": ") + e.text());
    } catch (const ScriptError& e) {
        throw FbError(
            QStringLiteral("%1, line %2: %3").arg(script.name).arg(e.line()).arg(e.text()));
    }
}

// A half-made database on a server goes the way it came: through an attachment of its own,
// once the one that made it is gone.
void dropQuietly(const ConnectParams& params) {
    try {
        Connection connection;
        connection.attach(params);
        connection.drop();
    } catch (const FbError&) {
        // The script's failure is the one to report.
    }
}

void buildSchema(const ConnectParams& params, const QList<SchemaScript>& scripts,
                 bool forcedWrites) {
    auto database = std::make_unique<CatalogueDb>();
    database->create(params, 8192, forcedWrites); // a server that refuses it made nothing
    try {
        for (const SchemaScript& script : scripts)
            runScript(*database, script);
    } catch (...) {
        database.reset();
        if (!isLocalDatabasePath(params.database))
            dropQuietly(params);
        throw;
    }
}

} // namespace

QString catalogueSchemaFile(const QString& name) {
    QFile file(QStringLiteral(":/vendra/schema/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw FbError(
            QStringLiteral("The schema file %1 is not built into the program.").arg(name));
    return QString::fromUtf8(file.readAll());
}

QList<SchemaScript> catalogueSchemaScripts() {
    QList<SchemaScript> scripts;
    for (const char* name : ScriptOrder)
        scripts.append({QString::fromLatin1(name), catalogueSchemaFile(QString::fromLatin1(name))});
    return scripts;
}

void createDatabase(const QString& path, const QList<SchemaScript>& scripts, bool forcedWrites) {
    ConnectParams params;
    params.database = path;
    if (!isLocalDatabasePath(path)) {
        buildSchema(params, scripts, forcedWrites);
        return;
    }
    checkTarget(path);
    try {
        buildSchema(params, scripts, forcedWrites);
    } catch (...) {
        QFile::remove(path);
        throw;
    }
}

void createCatalogueDatabase(const QString& path, bool forcedWrites) {
    createDatabase(path, catalogueSchemaScripts(), forcedWrites);
}

} // namespace vendra::db
