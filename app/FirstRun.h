#pragma once

#include "app/ProgramFiles.h"

#include <QString>

namespace vendra::app {

// The first start of an installed program: no database was named and none lies in the user's
// data folder yet. Creates an empty catalogue there (embedded engine) and returns true. Does
// nothing and returns false otherwise: a database that was named but cannot be found is the
// connection's failure to report.
// The catalogue is made under a name of its own (CatalogueBeingMade) and gets its name only
// when complete.
bool CreateFirstCatalogue(const ProgramFiles& program, const QString& database);

// The name under which the catalogue `database` is made.
QString CatalogueBeingMade(const QString& database);

} // namespace vendra::app
