/*
 * Checks when CreateFirstCatalogue makes a catalogue and what it leaves on disk. The fixture
 * describes an installed program in a temporary data folder; the tests change what lies under the
 * in-progress name, the program or the database path. True means that a catalogue was made, false
 * that none was, and FileError that making it failed.
 */
#include "app/FileIo.h"
#include "app/FirstRun.h"
#include "db/CatalogueDb.h"
#include "db/Statement.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vendra;

namespace {

class FirstRun : public testing::Test {
protected:
    void SetUp() override {
        program.installed = true;
        program.dataFolder = dir.filePath("data/");
        // Kept as a string, so a test that clears installed later still passes this path.
        database = program.defaultDatabase();
        ASSERT_TRUE(QDir().mkpath(dir.filePath("data/DB")));
    }

    QTemporaryDir dir;
    app::ProgramFiles program;
    QString database;
};

TEST_F(FirstRun, TheLeftoverOfAKilledStartIsMadeAnewIntoACompleteCatalogue) {
    QFile leftover(app::CatalogueBeingMade(database));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write("the first pages of a catalogue whose start was killed");
    leftover.close();

    EXPECT_TRUE(app::CreateFirstCatalogue(program, database));
    EXPECT_FALSE(QFile::exists(app::CatalogueBeingMade(database)));
    db::CatalogueDb made;
    db::ConnectParams params;
    params.database = database;
    made.attach(params);
    db::Statement rows(made.readTransaction(), "select count(*) from main_info");
    rows.execute();
    ASSERT_TRUE(rows.fetch());
    // One row shows that the catalogue was filled, and not only its tables created.
    EXPECT_EQ(rows.value(0).toInt64(), 1);
    // The statement runs in this connection's read transaction, so it is closed before the detach.
    rows.close();
    made.detach();

    // A catalogue that is there is never made again.
    EXPECT_FALSE(app::CreateFirstCatalogue(program, database));
}

TEST_F(FirstRun, ACatalogueThatCannotBeCompletedGetsNoName) {
    // The name it is made under is taken by a folder that cannot be removed.
    ASSERT_TRUE(QDir().mkpath(app::CatalogueBeingMade(database) + "/inside"));
    EXPECT_THROW(app::CreateFirstCatalogue(program, database), app::FileError);
    EXPECT_FALSE(QFile::exists(database));
}

TEST_F(FirstRun, OnlyTheDefaultCatalogueOfAnInstalledProgramIsMade) {
    const struct {
        const char* what;
        bool installed;
        QString database;
    } cases[] = {
        {"a program beside its files", false, database},
        {"a database named elsewhere", true, dir.filePath("data/DB/other.fdb")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case departs from the fixture in one point only: the first in installed, the second
        // in the path.
        program.installed = c.installed;
        EXPECT_FALSE(app::CreateFirstCatalogue(program, c.database));
        EXPECT_FALSE(QFile::exists(c.database));
        // A half-made file left behind by a refusal would fail here.
        EXPECT_FALSE(QFile::exists(app::CatalogueBeingMade(c.database)));
    }
}

} // namespace
