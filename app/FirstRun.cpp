#include "FirstRun.h"

#include "app/FileIo.h"
#include "db/CatalogueSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include <cstdio>

namespace vendra::app {

QString CatalogueBeingMade(const QString& database) {
    return database + QStringLiteral(".part");
}

bool CreateFirstCatalogue(const ProgramFiles& program, const QString& database) {
    if (!program.installed || database != program.defaultDatabase() || QFileInfo::exists(database))
        return false;
    const QString folder = QFileInfo(database).absolutePath();
    if (!QDir().mkpath(folder))
        throw FileError(FileError::Action::CreateFolder, folder, errno);
    // Made under another name and renamed once complete: a start that is killed meanwhile
    // leaves no catalogue that the next start would open, only this file, made anew then.
    const QString building = CatalogueBeingMade(database);
    if (QFileInfo::exists(building) && !QFile::remove(building))
        throw FileError(FileError::Action::RemoveFile, building, errno);
    db::createCatalogueDatabase(building);
    // rename() and not QFile::rename, which copies where it cannot rename.
    if (std::rename(QFile::encodeName(building).constData(),
                    QFile::encodeName(database).constData()) != 0) {
        const int error = errno;
        QFile::remove(building);
        throw FileError(FileError::Action::Rename, building, error, {}, database);
    }
    return true;
}

} // namespace vendra::app
