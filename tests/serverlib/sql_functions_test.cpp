#include "db/CatalogueDb.h"
#include "db/ScriptRunner.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "support/ScratchDatabase.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace vendra::db;
using vendra::test::ScratchDatabase;

namespace {

struct SqlCase {
    QString expression;
    DbValue expected;
    std::vector<DbValue> params = {};
};

// One database for the whole suite, declared with the library's functions from the schema
// script and reached through the embedded engine, which loads vendrafn.so from the build.
class SqlFunctions : public testing::Test {
protected:
    static void SetUpTestSuite() {
        QFile script(QStringLiteral(VENDRA_FUNCTIONS_SQL));
        ASSERT_TRUE(script.open(QIODevice::ReadOnly)) << VENDRA_FUNCTIONS_SQL;
        scratch = std::make_unique<ScratchDatabase>();
        database = std::make_unique<CatalogueDb>();
        database->attach(scratch->params());
        database->write(
            [&](WriteWork& ddl) { ScriptRunner::run(QString::fromUtf8(script.readAll()), ddl); });
    }

    static void TearDownTestSuite() {
        database.reset();
        scratch.reset();
    }

    static DbValue select(const SqlCase& c) {
        Statement statement(database->readTransaction(),
                            "select " + c.expression + " from rdb$database");
        statement.setParams(c.params);
        statement.execute();
        EXPECT_TRUE(statement.fetch()) << c.expression.toStdString();
        return statement.value(0);
    }

    static void expectResults(const std::vector<SqlCase>& cases) {
        for (const SqlCase& c : cases) {
            const DbValue actual = select(c);
            if (c.expected.holds<double>()) {
                EXPECT_NEAR(actual.toDouble(), c.expected.toDouble(), 1e-12)
                    << c.expression.toStdString();
            } else {
                EXPECT_EQ(actual, c.expected)
                    << c.expression.toStdString() << " gave " << actual.toString().toStdString();
            }
        }
    }

    static inline std::unique_ptr<ScratchDatabase> scratch;
    static inline std::unique_ptr<CatalogueDb> database;
};

} // namespace

TEST_F(SqlFunctions, DeleteAllSigns) {
    expectResults({
        {"DELETEALLSIGNS('(044) 123-45-67')", "0441234567"},
        {"DELETEALLSIGNS('a_b.c,d:e;f/g h')", "abcdefgh"},
        {"DELETEALLSIGNS('a\\b')", "ab"},
        {"DELETEALLSIGNS('')", ""},
        {"DELETEALLSIGNS(NULL)", ""},
        {"DELETEALLSIGNS(?)", QString::fromUtf8("Ёлка012"), {QString::fromUtf8("Ёл-ка (01.2)")}},
    });
}

TEST_F(SqlFunctions, FormatPhone) {
    expectResults({
        {"FORMATPHONE('80382123456')", "8-0382-12-34-56"},
        {"FORMATPHONE('80441234567')", "8-044-123-45-67"},
        {"FORMATPHONE('823456')", "8-2-3-4-56"},
        {"FORMATPHONE('1')", "--1"},
        {"FORMATPHONE('')", ""},
        {"FORMATPHONE(NULL)", ""},
        {"char_length(FORMATPHONE(lpad('', 255, '1')))", 255},
    });
}

TEST_F(SqlFunctions, SecondsToTimeString) {
    expectResults({
        {"SECONDSTOTIMESTRING(3725)", "1:02:05"},
        {"SECONDSTOTIMESTRING(0)", "0:00:00"},
        {"SECONDSTOTIMESTRING(360000)", "100:00:00"},
        {"SECONDSTOTIMESTRING(-3700)", "-1:01:40"},
        {"SECONDSTOTIMESTRING(?)", "-0:00:05", {-5}},
    });
}

TEST_F(SqlFunctions, TimeFunctions) {
    expectResults({
        {"TIMEHOURARRAY(time '00:00:00')", "00:00-01:00"},
        {"TIMEHOURARRAY(time '23:59:59.9999')", "23:00-24:00"},
        {"TIMEHOURARRAY(?)", "14:00-15:00", {QTime(14, 59, 59)}},
        {"TIMETOSECONDS(time '12:34:56.7890')", 45296},
        {"TIMETOSECONDS(?)", 86399, {QTime(23, 59, 59, 999)}},
        {"TIMETOROUNDMINUTES(time '00:00:00', 0)", 0},
        {"TIMETOROUNDMINUTES(time '00:01:01', 0)", 2},
        {"TIMETOROUNDMINUTES(time '01:00:00', 0)", 60},
        {"TIMETOROUNDMINUTES(time '00:01:05', 5)", 1},
        {"TIMETOROUNDMINUTES(?, ?)", 2, {QTime(0, 1, 6), 5}},
    });
}

TEST_F(SqlFunctions, SummaLog) {
    expectResults({
        {"SUMMALOG(time '00:02:10', 1.2, 0, 0, 0)", 3.6},
        {"SUMMALOG(time '00:02:10', 1.2, 0, 1, 0)", 2.6},
        {"SUMMALOG(time '00:02:10', 1.2, 0, 11, 0)", 3.0},
        {"SUMMALOG(time '00:02:10', 1.2, 0, 12, 0)", 2.6},
        {"SUMMALOG(time '00:02:10', 1.2, 0, 22, 0)", 3.0},
        {"SUMMALOG(time '00:02:10', 1.2, 0, 23, 0)", 1.2},
        {"SUMMALOG(time '00:02:10', 1.2, 0, 24, 0)", 0.0},
        {"SUMMALOG(time '01:00:00', 1.0, 0, 0, 0)", 60.0},
        {"SUMMALOG(time '00:00:00', 1.2, 0.5, 23, 0)", 1.2},
        {"SUMMALOG(time '00:00:20', 1.2, 0.5, 1, 30)", 0.3},
        {"SUMMALOG(?, ?, ?, ?, ?)", 0.0, {QTime(0, 0, 20), 6.0, 0.5, 1, 30}},
    });
}

TEST_F(SqlFunctions, DateToPeriodDate) {
    expectResults({
        {"DATETOPERIODDATE(date '1999-12-31')", QDate(1999, 12, 1)},
        {"DATETOPERIODDATE(date '2000-03-01')", QDate(2000, 3, 1)},
        {"DATETOPERIODDATE(date '2000-02-29')", QDate(2000, 2, 1)},
        {"DATETOPERIODDATE(?)", QDate(2005, 3, 1), {QDate(2005, 3, 17)}},
    });
}

TEST_F(SqlFunctions, NumSign) {
    expectResults({
        {"NUMSIGN(-2.5)", -1},
        {"NUMSIGN(0)", 0},
        {"NUMSIGN(-0e0)", 0},
        {"NUMSIGN(1e-300)", 1},
        {"NUMSIGN(?)", -1, {-7.0}},
    });
}

// Results that come back by reference or in engine-freed memory hold their value row by row.
TEST_F(SqlFunctions, EveryRowGetsItsOwnResult) {
    const QString days = "(with recursive n(i) as (select 0 from rdb$database union all "
                         "select i + 1 from n where i < 999) select i from n)";
    expectResults({
        {"(select count(distinct DATETOPERIODDATE(dateadd(i day to date '2005-01-01'))) from " +
             days + " d)",
         33},
        {"(select count(distinct TIMEHOURARRAY(dateadd(i minute to time '00:00:00'))) from " +
             days + " d)",
         17},
        {"(select sum(TIMETOSECONDS(dateadd(i second to time '00:00:00'))) from " + days + " d)",
         499500},
    });
}
