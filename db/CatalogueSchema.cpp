#include "CatalogueSchema.h"

#include "CatalogueDb.h"
#include "DatabaseName.h"
#include "FbError.h"
#include "ScriptRunner.h"
#include "UpgradeStep.h"
#include "Win1251.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <memory>

namespace vendra::db {

namespace {

// Each file may use the objects of the files before it.
constexpr const char* ScriptOrder[] = {"01_tables.sql",     "02_indexes.sql", "functions.sql",
                                       "03_procedures.sql", "04_data.sql",    "05_seats.sql",
                                       "seat_functions.sql"};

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
        // The codes are passed on, so a caller can still tell errors apart by them; only the text
        // gains the script's name in front.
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

void buildSchema(const ConnectParams& params, const QList<SchemaScript>& scripts, bool forcedWrites,
                 const std::function<void(CatalogueDb&)>& finish) {
    auto database = std::make_unique<CatalogueDb>();
    database->create(params, 8192, forcedWrites); // a server that refuses it made nothing
    try {
        for (const SchemaScript& script : scripts)
            runScript(*database, script);
        if (finish)
            finish(*database);
    } catch (...) {
        // Our own attachment must be gone before the database is dropped through a second one, or
        // before createDatabase deletes the local file after the rethrow.
        database.reset();
        if (!DatabaseName::parse(params.database).inProcess())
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

void createDatabase(const QString& path, const QList<SchemaScript>& scripts, bool forcedWrites,
                    const std::function<void(CatalogueDb&)>& finish) {
    ConnectParams params;
    params.database = path;
    // Its owner: SYSDBA, or the user in ISC_USER, as for Firebird's own tools.
    if (const QString user = environmentCredentials().user; !user.isEmpty())
        params.user = user;
    if (!DatabaseName::parse(path).inProcess()) {
        buildSchema(params, scripts, forcedWrites, finish);
        return;
    }
    checkTarget(path);
    try {
        buildSchema(params, scripts, forcedWrites, finish);
    } catch (...) {
        QFile::remove(path);
        throw;
    }
}

void createCatalogueDatabase(const QString& path, bool forcedWrites) {
    createDatabase(path, catalogueSchemaScripts(), forcedWrites);
}

QStringList upgradeScriptLines() {
    // Read as the program reads the scrambled copy it ships: Windows-1251 text split at
    // CR LF, LF or CR, a break at the very end starting no further line.
    QFile file(QStringLiteral(":/vendra/schema/upd.txt"));
    if (!file.open(QIODevice::ReadOnly))
        throw FbError(QStringLiteral("The upgrade script is not built into the program."));
    // CR LF comes first in the pattern so that it counts as one break: "a", CR LF, "b", CR LF
    // gives "a", "b" and an empty string, which is dropped below.
    QStringList lines =
        fromWin1251(file.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // Drops one empty entry at most, so a blank line before the final break is kept and line
    // positions still match the file.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void createNewestCatalogueDatabase(const QString& path, bool forcedWrites) {
    // The upgrade runs as finish, on the same connection after the last script is committed, so a
    // failure in it also removes the new database.
    createDatabase(path, catalogueSchemaScripts(), forcedWrites,
                   [](CatalogueDb& database) { ApplyEveryBlock(database, upgradeScriptLines()); });
}

} // namespace vendra::db
