#pragma once

#include "db/CatalogueDb.h"
#include "db/DbValue.h"
#include "db/Transaction.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace vendra::db::test {

// A catalogue database created once per test suite in a temporary folder. Each test works
// in its own write transaction that is never committed (rolled back when the test ends), so
// that tests do not see each other's rows.
class SchemaTest : public testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static QString databasePath();
    static Connection& connection();
    static CatalogueDb& database();
    Transaction& tx() { return *tx_; }

    // Runs one statement in the test's transaction with positional parameters and returns
    // every row, each value as text ("<null>" for null), so rows compare as string lists.
    std::vector<QStringList> rows(const QString& sql, const std::vector<DbValue>& params = {});
    // Runs a statement that returns no rows.
    void exec(const QString& sql, const std::vector<DbValue>& params = {}) { rows(sql, params); }
    // The first column of the first row ("<null>" when null, empty when there is no row).
    QString scalar(const QString& sql, const std::vector<DbValue>& params = {});
    // EXECUTE PROCEDURE name(?, ...) with every argument as text, as the package import passes
    // them.
    void callImport(const QString& procedure, const QStringList& args);

private:
    static std::unique_ptr<QTemporaryDir> dir_;
    static std::unique_ptr<CatalogueDb> database_;
    std::unique_ptr<Transaction> tx_;
};

QString asText(const DbValue& value);

} // namespace vendra::db::test
