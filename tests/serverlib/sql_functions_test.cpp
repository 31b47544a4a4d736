/*
 * Runs the library's functions as SQL through the embedded engine and compares the values that
 * come back. The parameterised suite evaluates tables of expressions as one-row selects and
 * repeats them for both declaration forms, on a database per form that is created on first use and
 * then shared. Two tests stand apart because they need databases of their own: one moves a
 * database between the forms while a view depends on a function, the other compares the forms on
 * Cyrillic text.
 */
#include "db/CatalogueDb.h"
#include "db/FbError.h"
#include "db/FunctionForm.h"
#include "db/ScriptRunner.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "support/ScratchDatabase.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

using namespace vendra::db;
using vendra::test::ScratchDatabase;

namespace {

// The params fill the question marks of the expression in order, and stay empty where the
// arguments are SQL literals.
struct SqlCase {
    QString expression;
    DbValue expected;
    std::vector<DbValue> params = {};
};

// A database that declares the library's functions from the schema script, reached through
// the embedded engine, which loads vendrafn.so from the build (FIREBIRD points at the build's
// root, whose firebird.conf allows the legacy form and whose plugins.conf the UDR form).
struct DeclaredDatabase {
    explicit DeclaredDatabase(FunctionForm form, const QString& defaultCharset = "WIN1251")
        : scratch(defaultCharset) {
        database.attach(scratch.params());
        // The script declares the legacy form whichever form is wanted, so for Udf the switch
        // below asks for what is already there.
        database.write([](WriteWork& ddl) {
            ScriptRunner::run(functionDeclarations(FunctionForm::Udf), ddl);
        });
        // The UDR form the way vendra-admin gives it to a database: altered in place.
        switchFunctionForm(database, form);
    }
    // Members are destroyed in reverse order, so the attachment goes before the scratch database
    // it uses. Keep this order.
    ScratchDatabase scratch;
    CatalogueDb database;
};

QString formName(FunctionForm form) {
    return form == FunctionForm::Udr ? QStringLiteral("UDR") : QStringLiteral("UDF");
}

// The system table rdb$database holds exactly one row, so one fetch gives the value of the
// expression. The expression becomes part of the SQL text as it stands; values that need no
// quoting belong in params.
DbValue selectOne(CatalogueDb& database, const QString& expression,
                  const std::vector<DbValue>& params = {}) {
    Statement statement(database.readTransaction(), "select " + expression + " from rdb$database");
    statement.setParams(params);
    statement.execute();
    EXPECT_TRUE(statement.fetch()) << expression.toStdString();
    return statement.value(0);
}

// Every case runs against both forms, one database per form for the whole suite: the
// results must not depend on the form.
class SqlFunctions : public testing::TestWithParam<FunctionForm> {
protected:
    // Releases the databases once both forms have run; a static map would otherwise hold them
    // until the process exits.
    static void TearDownTestSuite() { databases.clear(); }

    static CatalogueDb& database() {
        // The lookup inserts an empty pointer the first time, so a run filtered to one form
        // creates just that database. If the creation throws, the pointer stays empty and the next
        // test tries again.
        auto& declared = databases[GetParam()];
        if (!declared)
            declared = std::make_unique<DeclaredDatabase>(GetParam());
        return declared->database;
    }

    static void expectResults(const std::vector<SqlCase>& cases) {
        for (const SqlCase& c : cases) {
            const DbValue actual = selectOne(database(), c.expression, c.params);
            const std::string where =
                c.expression.toStdString() + " (" + formName(GetParam()).toStdString() + ")";
            // The type of the expected value picks the comparison: doubles get a tolerance because
            // sums such as 2.6 have no exact binary form, everything else must be equal. Write
            // 60.0, not 60, to get the tolerance.
            if (c.expected.holds<double>()) {
                EXPECT_NEAR(actual.toDouble(), c.expected.toDouble(), 1e-12) << where;
            } else {
                EXPECT_EQ(actual, c.expected)
                    << where << " gave " << actual.toString().toStdString();
            }
        }
    }

    static inline std::map<FunctionForm, std::unique_ptr<DeclaredDatabase>> databases;
};

} // namespace

// The form's name becomes the end of the test name, as in BothForms/SqlFunctions.NumSign/UDR, so
// it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothForms, SqlFunctions,
                         testing::Values(FunctionForm::Udf, FunctionForm::Udr),
                         [](const auto& info) { return formName(info.param).toStdString(); });

TEST_P(SqlFunctions, DeclaredInTheirForm) {
    EXPECT_EQ(declaredFunctionForm(database().readTransaction()), GetParam());
}

TEST_P(SqlFunctions, DeleteAllSigns) {
    // Letters and digits stay in their order while spaces, brackets and punctuation go. The
    // doubled backslash is C++ escaping; SQL sees a single one.
    expectResults({
        {"DELETEALLSIGNS('(044) 123-45-67')", "0441234567"},
        {"DELETEALLSIGNS('a_b.c,d:e;f/g h')", "abcdefgh"},
        {"DELETEALLSIGNS('a\\b')", "ab"},
        {"DELETEALLSIGNS('')", ""},
        {"DELETEALLSIGNS(NULL)", ""},
        {"DELETEALLSIGNS(?)", QString::fromUtf8("Ёлка012"), {QString::fromUtf8("Ёл-ка (01.2)")}},
    });
}

TEST_P(SqlFunctions, FormatPhone) {
    // Eleven digits do not split in one fixed way: after the 8, 0382 leaves 12-34-56, but 044
    // leaves 123-45-67. Short input is not refused, so a single digit keeps both dashes in front.
    // The last case feeds 255 characters, and the added dashes must not push the result past 255.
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

TEST_P(SqlFunctions, SecondsToTimeString) {
    // Hours do not wrap at a day: 360000 / 3600 gives 100. The sign stands apart from the hours,
    // since -5 seconds has zero hours and must still read as negative.
    expectResults({
        {"SECONDSTOTIMESTRING(3725)", "1:02:05"},
        {"SECONDSTOTIMESTRING(0)", "0:00:00"},
        {"SECONDSTOTIMESTRING(360000)", "100:00:00"},
        {"SECONDSTOTIMESTRING(-3700)", "-1:01:40"},
        {"SECONDSTOTIMESTRING(?)", "-0:00:05", {-5}},
    });
}

TEST_P(SqlFunctions, TimeFunctions) {
    // Fractions of a second are cut off, so 12:34:56.7890 counts 45296 seconds. The last hour is
    // labelled up to 24:00, not 00:00. With a threshold of 5, 65 seconds are one minute and 66
    // seconds are two.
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

TEST_P(SqlFunctions, SummaLog) {
    // Here 130 seconds at 1.2 a minute pass through one mode of each kind, mostly as SQL literals.
    // The last case binds all five arguments and ends at zero: 10 seconds below the threshold cost
    // -1.0, which outweighs the 0.5.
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

TEST_P(SqlFunctions, DateToPeriodDate) {
    // The first of March must stay put, and the leap day must go to February.
    expectResults({
        {"DATETOPERIODDATE(date '1999-12-31')", QDate(1999, 12, 1)},
        {"DATETOPERIODDATE(date '2000-03-01')", QDate(2000, 3, 1)},
        {"DATETOPERIODDATE(date '2000-02-29')", QDate(2000, 2, 1)},
        {"DATETOPERIODDATE(?)", QDate(2005, 3, 1), {QDate(2005, 3, 17)}},
    });
}

TEST_P(SqlFunctions, NumSign) {
    // The exponent makes -0e0 a double, so it passes a negative zero, whereas a plain 0 is an
    // integer literal.
    expectResults({
        {"NUMSIGN(-2.5)", -1},
        {"NUMSIGN(0)", 0},
        {"NUMSIGN(-0e0)", 0},
        {"NUMSIGN(1e-300)", 1},
        {"NUMSIGN(?)", -1, {-7.0}},
    });
}

// Results that come back by reference or in engine-freed memory hold their value row by row.
TEST_P(SqlFunctions, EveryRowGetsItsOwnResult) {
    // Gives the 1000 rows 0 to 999. The engine limits recursion to 1024 levels, so a longer series
    // needs another query.
    const QString days = "(with recursive n(i) as (select 0 from rdb$database union all "
                         "select i + 1 from n where i < 999) select i from n)";
    // If rows shared one result buffer, the distinct counts would shrink. Days 0 to 999 from
    // January 2005 end in September 2007, which is 12 + 12 + 9 = 33 months; minute 999 is 16:39,
    // which makes 17 hours; and the seconds 0 to 999 add up to 499500.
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

// Declared without NULL, the legacy form hands a NULL argument over as zero; the text
// functions take NULL as the empty string. No result is NULL.
TEST_P(SqlFunctions, NullArgumentsCountAsZero) {
    // A zero date is day 0, 17 November 1858, hence the first of that month. A NULL mode is mode
    // 0, which charges 3 started minutes at 1.2, giving 3.6.
    expectResults({
        {"SECONDSTOTIMESTRING(NULL)", "0:00:00"},
        {"TIMEHOURARRAY(NULL)", "00:00-01:00"},
        {"TIMETOSECONDS(NULL)", 0},
        {"TIMETOROUNDMINUTES(NULL, NULL)", 0},
        {"TIMETOROUNDMINUTES(time '00:01:01', NULL)", 2},
        {"SUMMALOG(NULL, NULL, NULL, NULL, NULL)", 0.0},
        {"SUMMALOG(time '00:02:10', 1.2, NULL, NULL, NULL)", 3.6},
        {"DATETOPERIODDATE(NULL)", QDate(1858, 11, 1)},
        {"NUMSIGN(NULL)", 0},
    });
}

// vendra-admin's switch: external functions become routines in place, so a view that uses
// them stays; the way back is refused while the view is there and changes nothing.
TEST(FunctionFormSwitch, KeepsWhatUsesTheFunctionsAndGoesBackWhenFree) {
    ScratchDatabase scratch;
    CatalogueDb database;
    database.attach(scratch.params());
    const auto form = [&] { return declaredFunctionForm(database.readTransaction()); };
    // A database without the functions has no form at all; the first switch then declares them.
    EXPECT_EQ(form(), std::nullopt);
    switchFunctionForm(database, FunctionForm::Udf);
    EXPECT_EQ(form(), FunctionForm::Udf);
    // The view depends on the function, so the function cannot be dropped while the view exists.
    database.execute(
        "create view phone_digits as select DELETEALLSIGNS('(044) 123') d from rdb$database");

    switchFunctionForm(database, FunctionForm::Udr);
    // Asking for the current form again must succeed and change nothing.
    switchFunctionForm(database, FunctionForm::Udr);
    EXPECT_EQ(form(), FunctionForm::Udr);
    // The view was created over the legacy function and must now get its value from the routine.
    EXPECT_EQ(selectOne(database, "(select d from phone_digits)"), DbValue("044123"));

    // The refusal must leave nothing half done: the form is checked again, and the view must still
    // give its value.
    EXPECT_THROW(switchFunctionForm(database, FunctionForm::Udf), FbError);
    EXPECT_EQ(form(), FunctionForm::Udr);
    EXPECT_EQ(selectOne(database, "(select d from phone_digits)"), DbValue("044123"));

    // A fresh attachment: the view stays in use by the one that has read through it.
    database.attach(scratch.params());
    database.execute("drop view phone_digits");
    switchFunctionForm(database, FunctionForm::Udf);
    EXPECT_EQ(form(), FunctionForm::Udf);
    // The functions must also answer after the round trip, not just be declared.
    EXPECT_EQ(selectOne(database, "NUMSIGN(-3)"), DbValue(-1));
}

// In a database whose default character set is UTF8 the functions still see single-byte
// Windows-1251 text: Cyrillic letters count as one character each, as in the legacy form.
TEST(SqlFunctionsInUtf8, BothFormsGiveTheSameResultsForCyrillicText) {
    const QString letters255 = QString(255, QChar(0x0416)); // "Ж" x 255
    // In the octet_length case the result is held to 255 characters, so two dashes leave room for
    // 253 letters. Letters take two bytes in UTF8 and dashes one, which gives 508.
    const std::vector<SqlCase> cases = {
        {"FORMATPHONE(?)", QString::fromUtf8("АБ-ВГ-ДЕ"), {QString::fromUtf8("АБВГДЕ")}},
        {"FORMATPHONE(?)",
         QString::fromUtf8("8-ЖЖЖ-ЖЖЖ-ЖЖ-ЖЖ"),
         {QString::fromUtf8("8ЖЖЖЖЖЖЖЖЖЖ")}},
        {"char_length(FORMATPHONE(?))", 255, {letters255}},
        {"octet_length(cast(FORMATPHONE(?) as varchar(255) character set utf8))",
         253 * 2 + 2, // two dashes
         {letters255}},
        {"DELETEALLSIGNS(?)", QString::fromUtf8("Ёлка012ъ"), {QString::fromUtf8("Ёл-ка (01.2) ъ")}},
        {"char_length(DELETEALLSIGNS(?))", 1000, {QString(1000, QChar(0x044F))}},
        {"SECONDSTOTIMESTRING(3725) || 'ч'", QString::fromUtf8("1:02:05ч")},
    };
    // Values are kept outside the loop because each form's database is gone when its pass ends.
    std::map<FunctionForm, std::vector<DbValue>> results;
    for (const FunctionForm form : {FunctionForm::Udf, FunctionForm::Udr}) {
        DeclaredDatabase declared(form, "UTF8");
        // Makes sure the cases really run against UTF8. The column is padded with blanks, hence
        // the trim.
        EXPECT_EQ(selectOne(declared.database, "trim(rdb$character_set_name)"), "UTF8");
        for (const SqlCase& c : cases)
            results[form].push_back(selectOne(declared.database, c.expression, c.params));
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string where = cases[i].expression.toStdString();
        // Together the two checks also hold the legacy form to the expected value.
        EXPECT_EQ(results[FunctionForm::Udr][i], results[FunctionForm::Udf][i]) << where;
        EXPECT_EQ(results[FunctionForm::Udr][i], cases[i].expected)
            << where << " gave " << results[FunctionForm::Udr][i].toString().toStdString();
    }
}
