#pragma once

#include "Failure.h"

#include <QString>

namespace vendra::update {

// An ImportError of kind NoSpace when the file system that holds folder has less than
// `bytes` free for this user; `what` says what needs the room (its activity, the package).
// A folder whose file system cannot be asked passes.
void RequireFreeSpace(const QString& folder, qint64 bytes, const Failure& what);

// The folder of a database given as the program connects to it, when the file lies on this
// machine (see db::DatabaseName::localFile); empty for a database on another host.
QString LocalDatabaseFolder(const QString& database);

// Before an import of files of `unpacked` bytes into the database (its connection string):
// a database whose disk fills during a write is left with damaged pages, so a local database
// needs twice the files' size and a reserve free. A database on another host is not checked.
void RequireDatabaseSpace(const QString& database, qint64 unpacked);

} // namespace vendra::update
