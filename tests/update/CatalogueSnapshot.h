#pragma once

// The whole content of a catalogue, to show that something left it exactly as it was.

#include <QString>
#include <QStringList>
#include <map>

namespace vendra::db {
class CatalogueDb;
}

namespace vendra::test {

// Every table of the catalogue by name, its rows as text ("|" between the values), sorted;
// read through the database's read transaction.
using Snapshot = std::map<QString, QStringList>;
Snapshot CatalogueSnapshot(db::CatalogueDb& database);

// The tables in which two snapshots differ, for a failure's report.
QStringList DifferingTables(const Snapshot& before, const Snapshot& after);

} // namespace vendra::test
