#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace vendra::db {

class CatalogueDb;

// One file of the catalogue schema, embedded in the program.
struct SchemaScript {
    QString name; // e.g. "01_tables.sql"
    QString sql;
};

// The text of one schema file built into the program; throws FbError for an unknown name.
QString catalogueSchemaFile(const QString& name);

// The schema files in the order they must run; each is committed before the next starts,
// so that later files see the objects of earlier ones.
QList<SchemaScript> catalogueSchemaScripts();

// Creates a new database at `path`, a local path (embedded engine) or "host:path" on a server,
// and runs each script in its own committed transaction. Throws FbError, touching nothing,
// when the file already exists or (locally) its folder is missing or not writable; when a
// later step fails it removes the half-made database and throws an FbError that names the
// failing script.
// forcedWrites: see Connection::create. finish, when given, runs last on the new database;
// its failure counts as the scripts' do.
void createDatabase(const QString& path, const QList<SchemaScript>& scripts,
                    bool forcedWrites = true, const std::function<void(CatalogueDb&)>& finish = {});

// createDatabase with the catalogue schema: a new, empty catalogue of the creation scripts'
// version (the oldest that the upgrade script brings up to date).
void createCatalogueDatabase(const QString& path, bool forcedWrites = true);

// The upgrade script as built into the program, in plain lines (db/schema/upd.txt).
QStringList upgradeScriptLines();

// A new, empty catalogue of the program's version: the creation scripts, then every block of
// the upgrade script, as the program's start would run them (ApplyEveryBlock).
void createNewestCatalogueDatabase(const QString& path, bool forcedWrites = true);

} // namespace vendra::db
