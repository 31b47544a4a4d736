/*
 * Makes catalogue databases of a chosen size for the benchmarks and reads them through plain
 * statements as a yardstick. A request for a copy goes through two cached stages: the generated
 * catalogue of that size, then a copy of it upgraded with the current script. Each stage is made
 * only when its file is absent, and both are put in place by the same helper, which builds in a
 * temporary folder and renames. The caller gets a separate copy, so its writes do not reach the
 * cache.
 */
#include "BenchCatalogue.h"

#include "db/CatalogueDb.h"
#include "db/CatalogueSchema.h"
#include "db/ScriptRunner.h"
#include "db/SearchIndex.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "db/UpgradeStep.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <stdexcept>

namespace vendra::bench {

void createBenchCatalogue(const QString& path, int products, int groups) {
    db::createCatalogueDatabase(path, false);
    db::CatalogueDb database;
    db::ConnectParams params;
    params.database = path;
    database.attach(params);
    // Every value follows from the counter, so equal sizes give equal rows. With 10 groups,
    // product 27 is named BB-27, goes into group 27 mod 10 + 1 = 8 and costs 28 / 7.0 = 4. The
    // group count must be at least 1, since it is also the divisor that spreads the products.
    const QString script = QStringLiteral(R"(
        set term ^ ;
        execute block as
        declare i integer = 1;
        begin
          insert into groups (id_group, id_parent, name) values (0, -1, 'Каталог');
          while (i <= %2) do begin
            insert into groups (id_group, id_parent, name, discount)
              values (:i, 0, 'Группа ' || :i, mod(:i, 4));
            i = i + 1;
          end
          insert into units (id_unit, name) values (1, 'шт');
          i = 1;
          while (i <= %1) do begin
            insert into products (id_product, name, shortcode, fullname, description, id_group,
                                  id_unit, price_retail, flag_action, in_pack, razmer)
              values (:i, iif(mod(:i, 4) = 1, 'EN', ascii_char(65 + mod(:i, 26)) ||
                                                   ascii_char(65 + mod(:i / 26, 26))) ||
                          '-' || :i, 'OR' || :i,
                      iif(mod(:i, 2) = 0, 'Фильтр масляный ', 'Свеча ') || :i,
                      iif(mod(:i, 10) < 7, 'Деталь для ремонта, номер ',
                          'Описание товара номер ') || :i, mod(:i, %2) + 1, 1,
                      (mod(:i, 9973) + 1) / 7.0, iif(mod(:i, 50) = 0, 1, 0), 1, '10x20');
            i = i + 1;
          end
        end^
        set term ; ^)")
                               .arg(products)
                               .arg(groups);
    // The search index is updated after the script has run, within the same write work, so that
    // the new products are there to be indexed.
    database.write([&](db::WriteWork& work) {
        db::ScriptRunner::run(script, work);
        db::updateSearchIndex(work.transaction());
        work.execute("update main_info set rate = 41.25");
        work.execute("update customer set discount = 3, code = 'B-1'");
    });
}

void fetchEveryValue(db::Transaction& read, const QString& sql, const QString& param,
                     const QString& value, int rows) {
    db::Statement s(read, sql);
    if (!param.isEmpty())
        s.setParam(param, value);
    s.execute();
    // The limit is tested before the fetch, so a run limited to 50 rows does not ask for a 51st.
    // Zero or a negative limit reads to the end.
    for (int row = 0; (rows <= 0 || row < rows) && s.fetch(); ++row)
        for (int c = 0; c < s.columnCount(); ++c)
            (void)s.value(c);
    s.close();
}

void fetchEveryValue(db::Transaction& read, const db::ProductQuery& query, int rows) {
    // The SQL text and the bound parameters must come from the same query object, or the names and
    // values would not match.
    db::Statement s(read, db::productQuerySql(query));
    db::bindProductQuery(s, query);
    s.execute();
    for (int row = 0; (rows <= 0 || row < rows) && s.fetch(); ++row)
        for (int c = 0; c < s.columnCount(); ++c)
            (void)s.value(c);
    s.close();
}

namespace {

// The cached catalogue `made` brought up to the program's version as the program's start
// would bring a customer's, kept beside it under a name with that version and a digest of the
// upgrade script, so that the catalogues of other schema versions stay as they are for the
// programs that need them, and two builds that both call their newest block by one version
// (branches that each added one) do not take each other's.
QString upgradedCatalogue(const QString& made) {
    const QStringList script = db::upgradeScriptLines();
    const db::VersionBlock version = db::NewestBlock(script);
    const QByteArray digest =
        QCryptographicHash::hash(script.join(u'\n').toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(12);
    // Dropping the four characters of ".fdb" lets the version and digest go before the extension:
    // for version 1.2.3, "x.fdb" becomes "x-1.2.3-" followed by 12 hexadecimal digits and ".fdb".
    const QString upgraded = QStringLiteral("%1-%2.%3.%4-%5.fdb")
                                 .arg(made.chopped(4))
                                 .arg(version.major)
                                 .arg(version.minor)
                                 .arg(version.build)
                                 .arg(QString::fromLatin1(digest));
    if (QFile::exists(upgraded))
        return upgraded;
    // The upgrade works on a copy under a temporary path. If a block throws, nothing appears under
    // the final name, and the next run starts again from the generated catalogue.
    return keepInBenchCache(upgraded, [&](const QString& making) {
        if (!QFile::copy(made, making))
            throw std::runtime_error("cannot copy the bench catalogue to " + making.toStdString());
        db::CatalogueDb database;
        db::ConnectParams params;
        params.database = making;
        database.attach(params);
        db::ApplyEveryBlock(database, script);
    });
}

} // namespace

QString benchCacheFolder() {
    QString folder = qEnvironmentVariable("VENDRA_BENCH_CACHE");
    // An empty variable counts as unset.
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                 QStringLiteral("/vendra-bench");
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot make the bench cache folder " + folder.toStdString());
    // Set on each call, so a folder that already existed is narrowed to its owner too.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

QString keepInBenchCache(const QString& cached, const std::function<void(const QString&)>& make) {
    // The temporary folder lies beside the target so that the rename stays within one file system.
    // It is deleted with its contents on leaving, also when `make` throws.
    const QTemporaryDir making(QFileInfo(cached).absolutePath() + QStringLiteral("/making-XXXXXX"));
    if (!making.isValid())
        throw std::runtime_error("cannot make a private folder beside " + cached.toStdString());
    const QString made = making.filePath(QFileInfo(cached).fileName());
    make(made);
    // QFile::rename does not replace an existing file. A failed rename is therefore accepted if
    // the target exists, and this run's own file goes away with its folder.
    if (!QFile::rename(made, cached) && !QFile::exists(cached))
        throw std::runtime_error("cannot keep " + cached.toStdString());
    return cached;
}

void copyBenchCatalogue(const QString& path, int products, int groups) {
    // The generator's revision is part of the name: a changed generator makes a new file.
    const QString cached = QStringLiteral("%1/catalogue-r2-%2-%3.fdb")
                               .arg(benchCacheFolder())
                               .arg(products)
                               .arg(groups);
    if (!QFile::exists(cached))
        keepInBenchCache(
            cached, [&](const QString& making) { createBenchCatalogue(making, products, groups); });
    // QFile::copy refuses to overwrite, so an earlier file at the path has to go first.
    QFile::remove(path);
    if (!QFile::copy(upgradedCatalogue(cached), path))
        throw std::runtime_error("cannot copy the bench catalogue to " + path.toStdString());
    // The copy takes over the cached file's permissions; the benchmark needs to write to it,
    // whatever those were.
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace vendra::bench
