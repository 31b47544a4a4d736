#include "CatalogueSchema.h"

#include "CatalogueDb.h"
#include "FbError.h"
#include "ScriptRunner.h"

#include <QFile>
#include <QFileInfo>

namespace vendra::db {

namespace {

// Each file may use the objects of the files before it.
constexpr const char* ScriptOrder[] = {"01_tables.sql", "02_indexes.sql", "functions.sql",
                                       "03_procedures.sql", "04_data.sql"};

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

void buildSchema(const QString& path, const QList<SchemaScript>& scripts, bool forcedWrites) {
    CatalogueDb database;
    ConnectParams params;
    params.database = path;
    database.create(params, 8192, forcedWrites);
    for (const SchemaScript& script : scripts)
        runScript(database, script);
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
    checkTarget(path);
    try {
        buildSchema(path, scripts, forcedWrites);
    } catch (...) {
        QFile::remove(path);
        throw;
    }
}

void createCatalogueDatabase(const QString& path, bool forcedWrites) {
    createDatabase(path, catalogueSchemaScripts(), forcedWrites);
}

} // namespace vendra::db
