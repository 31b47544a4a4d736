// vendra-admin set-functions, run as a program against a catalogue database file.

#include "db/CatalogueDb.h"
#include "db/CatalogueSchema.h"
#include "db/FunctionForm.h"
#include "db/Transaction.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vendra::db;

namespace {

class AdminSetFunctions : public testing::Test {
protected:
    void SetUp() override { createCatalogueDatabase(database_); }

    // The tool runs with the test's environment, whose FIREBIRD root lets the engine load the
    // build's vendrafn.so in both forms, or, with `withModule` false, without that root.
    int run(const QStringList& args, bool withModule = true) {
        QProcess process;
        if (!withModule) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.remove("FIREBIRD");
            process.setProcessEnvironment(environment);
        }
        process.start(VENDRA_ADMIN_PROGRAM, QStringList{"set-functions"} + args);
        EXPECT_TRUE(process.waitForFinished(60000));
        return process.exitCode();
    }

    std::optional<FunctionForm> form() {
        CatalogueDb database;
        ConnectParams params;
        params.database = database_;
        database.attach(params);
        return declaredFunctionForm(database.readTransaction());
    }

    QTemporaryDir dir_;
    QString database_ = dir_.filePath("price.fdb");
};

} // namespace

TEST_F(AdminSetFunctions, SwitchesTheCatalogueToUdrAndBack) {
    EXPECT_EQ(form(), FunctionForm::Udf);
    EXPECT_EQ(run({database_, "udr"}), 0);
    EXPECT_EQ(form(), FunctionForm::Udr);
    EXPECT_EQ(run({database_, "UDR"}), 0);
    EXPECT_EQ(form(), FunctionForm::Udr);
    EXPECT_EQ(run({database_, "udf"}), 0);
    EXPECT_EQ(form(), FunctionForm::Udf);
}

TEST_F(AdminSetFunctions, RefusesWhatIsNoFormAndChangesNothing) {
    for (const QStringList& args :
         {QStringList{database_, "java"}, QStringList{database_}, QStringList{}})
        EXPECT_EQ(run(args), 64) << args.join(' ').toStdString();
    EXPECT_EQ(form(), FunctionForm::Udf);
    EXPECT_EQ(run({dir_.filePath("missing.fdb"), "udr"}), 1);
}

// The engine loads the module when the routines are declared: a server without the library
// in its UDR folder keeps the external functions.
TEST_F(AdminSetFunctions, KeepsTheExternalFunctionsWhereTheServerLacksTheModule) {
    EXPECT_EQ(run({database_, "udr"}, false), 1);
    EXPECT_EQ(form(), FunctionForm::Udf);
}
