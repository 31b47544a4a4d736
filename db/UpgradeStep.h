#pragma once

#include <QString>
#include <QStringList>

namespace vendra::db {

class CatalogueDb;

// What one upgrade step needs from the program's data module.
class UpgradeEnvironment {
public:
    virtual ~UpgradeEnvironment() = default;
    // Folders with a trailing separator: the one that holds "upd.def" (the program's folder,
    // or the read-only files of an installed program) and the one for "service.log".
    virtual QString scriptFolder() const = 0;
    virtual QString logFolder() const = 0;
    // The version is read through its read transaction; the script runs as one of its writes.
    virtual CatalogueDb& database() = 0;
    virtual bool dontClearSqlSource() const = 0; // psDontClearSQLSource
    // The unscrambled lines of the upgrade script (LoadScrambledLines with UpgradeScriptKeys).
    virtual QStringList loadScript(const QString& path) = 0;
    // ConnectDatabase: reconnects and restarts both transactions; its result is not used.
    virtual void reconnect() = 0;
    // AbortStartup: the main window will not be shown and the program ends.
    virtual void abortStartup() = 0;
};

// One step of the schema upgrade: 1 = a newer block ran, 0 = nothing newer, -1 = failed.
int UpgradeStep(UpgradeEnvironment& environment);

struct VersionBlock {
    int major = 0, minor = 0, build = 0;
    QString text; // the three numbers joined without separator: 3.0.8 -> "308"

    // Compares the numbers, major first: 3.0.10 is newer than 3.0.9.
    bool isNewerThan(const VersionBlock& other) const;
};
// Parses "%VERSION-ID 3 0 8 ..." into block; on failure returns false and leaves block
// (its text and its numbers) as it was.
bool ParseVersionLine(const QString& line, VersionBlock& block);
// Runs every block of the plain script lines that is newer than the database, oldest first,
// exactly as the upgrade steps would, but without logs or messages: a new catalogue made
// from the creation scripts becomes one of the newest version. Throws FbError naming the
// failing block; what blocks before it did stays.
void ApplyEveryBlock(CatalogueDb& database, const QStringList& lines);
// The newest "%VERSION-ID" block of the script lines; 0.0.0 when there is none.
VersionBlock NewestBlock(const QStringList& lines);
// Appends "<short date> <long time> <message>" (or an empty line for an empty message).
void AppendLogLine(const QString& path, const QString& message);

} // namespace vendra::db
