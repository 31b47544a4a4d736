/*
 * Gives schema tests a private copy of the catalogue database and small helpers that run SQL in
 * it. The suite setup copies a ready template and attaches to it; each test then opens a
 * transaction on that shared connection, and its statements go through tx(). Teardown runs in the
 * opposite order: transaction, attachment, folder.
 */
#include "schema_fixture.h"

#include "db/CatalogueSchema.h"
#include "db/Statement.h"
#include "support/CatalogueTemplate.h"

namespace vendra::db::test {

std::unique_ptr<QTemporaryDir> SchemaTest::dir_;
std::unique_ptr<CatalogueDb> SchemaTest::database_;

// Null gets a visible marker so that it cannot be confused with an empty string when rows are
// compared.
QString asText(const DbValue& value) {
    return value.isNull() ? QStringLiteral("<null>") : value.toString();
}

void SchemaTest::SetUpTestSuite() {
    dir_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(dir_->isValid());
    // databasePath() reads dir_, so the folder must exist before this call.
    vendra::test::copyCatalogueTemplate(databasePath());
    database_ = std::make_unique<CatalogueDb>();
    ConnectParams params;
    params.database = databasePath();
    database_->attach(params);
}

void SchemaTest::TearDownTestSuite() {
    // The attachment holds the file open, so it has to go before the folder is removed.
    database_.reset();
    dir_.reset();
}

void SchemaTest::SetUp() {
    tx_ = std::make_unique<Transaction>(connection(),
                                        tpbFromNames(CatalogueDb::WriteTransactionParams));
}

void SchemaTest::TearDown() {
    // Destroying the transaction without a commit is what discards the test's changes.
    tx_.reset();
}

QString SchemaTest::databasePath() {
    return dir_->filePath(QStringLiteral("price.fdb"));
}

Connection& SchemaTest::connection() {
    return database_->connection();
}

CatalogueDb& SchemaTest::database() {
    return *database_;
}

std::vector<QStringList> SchemaTest::rows(const QString& sql, const std::vector<DbValue>& params) {
    Statement statement(tx(), sql);
    statement.setParams(params);
    statement.execute();
    std::vector<QStringList> result;
    while (statement.fetch()) {
        QStringList row;
        for (int i = 0; i < statement.columnCount(); ++i)
            row << asText(statement.value(i));
        result.push_back(row);
    }
    return result;
}

QString SchemaTest::scalar(const QString& sql, const std::vector<DbValue>& params) {
    const auto result = rows(sql, params);
    // Only the row count is tested, so the statement must return at least one column.
    return result.empty() ? QString() : result.front().front();
}

void SchemaTest::callImport(const QString& procedure, const QStringList& args) {
    QStringList marks;
    std::vector<DbValue> params;
    for (const QString& arg : args) {
        marks << QStringLiteral("?");
        params.emplace_back(arg);
    }
    // Three arguments give "EXECUTE PROCEDURE NAME (?,?,?)". The procedure name is part of the
    // text because SQL does not allow a parameter in its place.
    Statement statement(
        tx(), QStringLiteral("EXECUTE PROCEDURE %1 (%2)").arg(procedure, marks.join(u',')));
    statement.setParams(params);
    statement.execute();
}

} // namespace vendra::db::test
