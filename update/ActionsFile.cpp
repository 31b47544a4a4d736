/*
 * Checks the product ids of an unpacked offers file and stores nothing. A package without the file
 * passes, and the first bad line ends the check with an exception.
 */
#include "ActionsFile.h"

#include "FieldRules.h"
#include "ImportContext.h"
#include "ImportError.h"
#include "PackageText.h"
#include "TextFileParser.h"

#include <QFileInfo>

namespace vendra::update {

void CheckActionsFile(const ImportContext& context) {
    const QString member = QString::fromLatin1(ActionsFile::Member);
    const QString path = context.tempFolder + member;
    if (!QFileInfo::exists(path))
        return;
    int record = -1;
    try {
        TTextFileParser reader;
        LoadPackageFile(reader, path);
        for (record = 0; record < reader.RecordCount(); ++record) {
            reader.SelectRecord(record);
            const QString id = PackageField(reader, ActionsFile::Product);
            if (id.isEmpty())
                throw ImportError(Failure{.kind = FailureKind::WholeNumberMissing,
                                          .field = ActionsFile::Product});
            CheckedField(id, FieldKind::Integer, ActionsFile::Product);
        }
    } catch (const std::exception& e) {
        throw FileImportError(context.fileFailure(member), record + 1, e);
    }
}

} // namespace vendra::update
