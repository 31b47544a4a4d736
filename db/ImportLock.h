#pragma once

#include "CatalogueDb.h"

#include <QString>
#include <functional>
#include <stdexcept>

namespace vendra::db {

// Another seat holds the catalogue's import lock and did not let go within the wait.
class ImportLockBusy : public std::runtime_error {
public:
    ImportLockBusy();
    QString text() const;
};

// How long an import waits by default for another seat's import to end.
inline constexpr int DefaultImportLockWaitSeconds = 60;

// The catalogue-wide import lock: the row of IMPORT_LOCK, updated by the first statement of
// the import's own write transaction. It is held exactly as long as that transaction: free
// once the import has committed or rolled back, or once the engine has cleaned up after an
// importer that died, and never before its changes are gone or visible. Takes it in `work`,
// which must not have written anything yet. A seat that finds it held tries again until
// waitSeconds have passed (each try in a fresh transaction, so that it reads what the other
// import committed), calling whileWaiting with the whole seconds left before each pause;
// then ImportLockBusy.
void TakeImportLock(WriteWork& work, int waitSeconds,
                    const std::function<void(int secondsLeft)>& whileWaiting = {});

} // namespace vendra::db
