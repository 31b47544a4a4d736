// The program's answer to the embedded engine's ICU look-ups: the engine still attaches,
// with Qt's ICU, and Cyrillic text and upper-casing still work. A program of its own, so that
// the engine's first attach in the process happens here.

#include "db/CatalogueDb.h"
#include "db/IcuLookups.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "support/ScratchDatabase.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

using namespace vendra::db;

TEST(IcuLookups, AnswersOtherIcuVersionsAndPassesEverythingElseOn) {
    EXPECT_EQ(dlopen("libicuuc.so.5_2", RTLD_NOW), nullptr);
    const char* error = dlerror();
    ASSERT_NE(error, nullptr);
    EXPECT_NE(std::string(error).find("cannot open shared object file"), std::string::npos);

    void* libm = dlopen("libm.so.6", RTLD_NOW);
    EXPECT_NE(libm, nullptr);
    dlclose(libm);
    EXPECT_EQ(dlopen("libvendra-missing.so.1", RTLD_NOW), nullptr);
}

TEST(IcuLookups, TheEngineAttachesAndHandlesCyrillic) {
    const int before = answeredIcuLookups();
    vendra::test::ScratchDatabase scratch;
    EXPECT_GT(answeredIcuLookups(), before) << "the engine's look-ups did not reach the program";

    CatalogueDb database;
    database.attach(scratch.params());
    database.execute("create table names (name varchar(60))");
    const QString lower = QString::fromUtf8("абвгдеёжзийклмнопрстуфхцчшщъыьэюя");
    database.write([&](WriteWork& write) {
        Statement insert(write.transaction(), "insert into names values (?)");
        insert.setParam(0, lower);
        insert.execute();
    });

    Statement select(database.readTransaction(),
                     "select name, upper(name), char_length(name), octet_length(name) "
                     "from names where upper(name) starting with upper(?)");
    select.setParam(0, QString::fromUtf8("абв"));
    select.execute();
    ASSERT_TRUE(select.fetch());
    EXPECT_EQ(select.value(0).toString(), lower);
    EXPECT_EQ(select.value(1).toString(), lower.toUpper());
    EXPECT_EQ(select.value(2).toInt64(), 33);
    EXPECT_EQ(select.value(3).toInt64(), 33); // one byte a letter: WIN1251
}
