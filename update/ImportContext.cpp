#include "ImportContext.h"

#include "db/CatalogueDb.h"
#include "db/Statement.h"

#include <QDir>
#include <QFileInfo>

namespace vendra::update {

PackageNameScope::PackageNameScope(ImportContext& context, const QString& archivePath)
    : context_(context) {
    context_.packageName = QFileInfo(archivePath).fileName();
}

QString ImportContext::fileText(const QString& member) const {
    if (packageName.isEmpty())
        return QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(tempFolder + member));
    return QStringLiteral("the package \"%1\", member \"%2\"").arg(packageName, member);
}

db::DbValue QueryValue(db::CatalogueDb& database, const QString& sql) {
    db::Statement statement(database.readTransaction(), sql);
    statement.execute();
    db::DbValue value = statement.fetch() ? statement.value(0) : db::DbValue{};
    statement.close();
    return value;
}

} // namespace vendra::update
