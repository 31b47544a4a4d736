#include "FirstRun.h"

#include "app/FileIo.h"
#include "db/CatalogueSchema.h"

#include <QDir>
#include <QFileInfo>

namespace vendra::app {

bool CreateFirstCatalogue(const ProgramFiles& program, const QString& database) {
    if (!program.installed || database != program.defaultDatabase() || QFileInfo::exists(database))
        return false;
    const QString folder = QFileInfo(database).absolutePath();
    if (!QDir().mkpath(folder))
        throw FileError(QStringLiteral("Cannot create the folder %1").arg(folder));
    db::createCatalogueDatabase(database);
    return true;
}

} // namespace vendra::app
