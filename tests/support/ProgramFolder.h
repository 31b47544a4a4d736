#pragma once

#include "CatalogueTemplate.h"
#include "app/ProgramFiles.h"

#include <QDir>
#include <QTemporaryDir>

namespace vendra::test {

// Makes `dir` the folder of a program "vendra" with a fresh catalogue database where the
// program looks for it by default (DB/price.fdb), and returns the program's names.
inline app::ProgramFiles makeProgramFolder(const QTemporaryDir& dir) {
    const app::ProgramFiles program =
        app::ProgramFiles::fromExecutable(dir.filePath(QStringLiteral("vendra")));
    QDir(dir.path()).mkpath(QStringLiteral("DB"));
    copyCatalogueTemplate(program.defaultDatabase());
    return program;
}

} // namespace vendra::test
