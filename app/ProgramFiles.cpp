/*
 * Builds the layout in which everything lies beside the executable, from the path alone;
 * LocateProgramFiles then decides whether the running program keeps it.
 */
#include "ProgramFiles.h"

#include "app/ProgramLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vendra::app {

ProgramFiles ProgramFiles::fromExecutable(const QString& executablePath) {
    const QFileInfo info(executablePath);
    const QString fileName = info.fileName();
    ProgramFiles files;
    files.programFolder = info.absolutePath();
    // absolutePath() ends in a slash only for the root folder, which must not get a second one.
    if (!files.programFolder.endsWith(u'/'))
        files.programFolder += u'/';
    files.dataFolder = files.programFolder;
    files.shareFolder = files.programFolder;

    const qsizetype lastDot = fileName.lastIndexOf(u'.');
    // The last dot counts here, the first one below: "VENDRA.2.bin" gives "VENDRA.2.ini" but the
    // base name "Vendra".
    files.configFileName = files.programFolder + (lastDot < 0 ? fileName : fileName.left(lastDot)) +
                           QStringLiteral(".ini");

    // Without a dot, indexOf() gives -1 and left(-1) returns the whole name.
    const QString baseName = fileName.left(fileName.indexOf(u'.'));
    files.programBaseName = baseName.left(1) + baseName.mid(1).toLower();
    return files;
}

QString ProgramFiles::schemaCacheFileName(const QString& tempFolder) const {
    return QDir(tempFolder).filePath(programBaseName + QStringLiteral("-CacheSchema.fib"));
}

ProgramFiles RunningProgramFiles() {
    return LocateProgramFiles(QCoreApplication::applicationFilePath());
}

} // namespace vendra::app
