/*
 * Packs small supplier packages into encrypted archives, imports them and checks what the
 * database, the messages, the status panel and the temporary folder hold afterwards. A test
 * normally puts the catalogue into a known state with resetCatalogue(), alters one member of the
 * standard package, and hands the archive to the importer. An import ends in one of three ways:
 * Imported, Refused with a message or a refusal kind, or a thrown ImportError. The importer and
 * the progress object live as long as the test, so what one case leaves in them has to be cleared
 * before the next.
 */
#include "CatalogueSnapshot.h"
#include "ImportFixture.h"
#include "InactiveIndexProbe.h"
#include "app/BuildSettings.h"
#include "db/CatalogueDb.h"
#include "db/Dataset.h"
#include "db/PageCache.h"
#include "update/ImportError.h"
#include "update/PackageImport.h"
#include "update/PackageInfo.h"

#include <QDir>
#include <QFile>

using namespace vendra;
using test::PackageContent;
using update::ImportError;
using update::PackageResult;
using vendra::MessageKind;

namespace {

const QByteArray Password = build::CataloguePackagePassword;

// A package that imports as it stands. Lines begin with a bar, so splitting one leaves element 0
// empty and field numbers count from 1. For products these are id, group, name, short code, full
// name, description, unit, price, action flag, pack size, dimensions and analogue. The setup line
// names C-99, who is not the customer of these tests.
PackageContent catalogue(const QString& date = "15.03.2026", const QString& version = "4") {
    return {
        {"DATA/units", {"|1|шт", "|2|компл"}},
        {"DATA/groups", {"|10|-1|Двигатель", "|11|10|Поршни"}},
        {"DATA/products",
         {"|100|11|ABC-100|SC-1|Поршень|Поршень двигателя|1|12.5|0|4|76 мм|7",
          "|101|11|ABC-101|SC-2|Кольцо|Кольца поршневые|2|3.25|1|1|76 мм|7",
          "|102|10|KIT-1|SC-3|Ремкомплект|Комплект|2|40|0|1||"}},
        {"DATA/parts", {"|102|100", "|102|101"}},
        {"DATA/actions", {"|100"}},
        {"DATA/info", {date, version}},
        {"DATA/setup", {"BLACKLIST|C-99|1|не вам"}},
    };
}

class CatalogueImport : public test::ImportFixture {
protected:
    // The code is stored with blanks around it, and the setup lines that name C-17 must match it
    // all the same.
    CatalogueImport() { exec("update customer set code=' C-17 '"); }

    QString pack(const PackageContent& content) {
        // The counter gives each archive of a test its own name, so no case can pick up the file
        // of an earlier one.
        const QString archive = archivePath(QStringLiteral("u-%1").arg(++archives_));
        test::packWithWriter(content, Password, archive);
        return archive;
    }

    PackageResult import(const PackageContent& content) {
        return importer_.ImportCataloguePackage(pack(content));
    }

    // The catalogue as a customer has it before the package: one product with a price and
    // one kit link.
    void resetCatalogue() {
        // Links go before the products they point to, and products before their units and groups.
        for (const char* table : {"product_analogs", "products", "units", "groups"})
            exec(QStringLiteral("delete from ") + table);
        exec("insert into products (id_product, name, price_retail) values (5, 'OLD-5', 9.99)");
        // Product 5 is linked to itself because it is the only product there. A successful import
        // keeps the product but drops this link, so the two counts change differently.
        exec("insert into product_analogs (id_product, id_product2) values (5, 5)");
        exec("update main_info set date_price = null");
        restart();
        // Messages and the end request stay from one import to the next; uncleared, they would be
        // counted against the following case.
        messages().clear();
        importer_.EndRequested = false;
    }

    // The counterpart of resetCatalogue(): it holds only while product 5, its price, its link and
    // the empty price date are all as that method left them. Units and groups are not looked at,
    // so tests that care count them separately.
    void expectUnchangedCatalogue() {
        EXPECT_EQ(count("products"), 1);
        EXPECT_EQ(scalar("select price_retail from products where id_product = 5").toString(),
                  "9.99");
        EXPECT_EQ(count("product_analogs"), 1);
        EXPECT_TRUE(scalar("select date_price from main_info").isNull());
    }

    // The base fixture is constructed before this member, so the data module, progress object and
    // folder it is given already exist.
    update::PackageImporter importer_{update::catalogueDataOf(*dm_), progress_, tempFolder_};
    int archives_ = 0;
};

TEST_F(CatalogueImport, LoadsEveryFileThroughItsProcedureAndDatesThePrices) {
    resetCatalogue();
    PackageContent content = catalogue();
    content["DATA/units"] << "|3|Двенадцать_символов"; // cut to 10
    // The group name is 55 characters long and is expected back cut to 50.
    content["DATA/groups"] << QString("|12|10|%1").arg(QString(55, u'Г'));
    // Product 103 has blanks and tabs around its values, a name of 35 characters and a description
    // of 100. It should be stored trimmed, with 30 and 90 characters.
    content["DATA/products"]
        << "" // a blank line repeats the line before it
        << QString(" | 103 |\t10\t| %1 |SC-4|Полное|%2|1| 7.125 |0|2|большой|")
               .arg(QString(35, u'N'), QString(100, u'd'))
        << "|104|10|SHORT|X"; // a later short line reads its missing fields as empty
    // Packed by Info-ZIP, as the supplier's tools pack them.
    const QString archive = archivePath("u-0");
    test::packWithInfoZip(dir_.filePath("supplier"), content, Password, archive);
    // A text in the panel before the import lets the check at the end see that the steps put it
    // back.
    progress_.status = "C-17";

    EXPECT_EQ(importer_.ImportCataloguePackage(archive), PackageResult::Imported);

    EXPECT_TRUE(messages().empty()) << messageTexts().join('|').toStdString();
    EXPECT_EQ(scalar("select name from units where id_unit = 3").toString(), "Двенадцать");
    EXPECT_EQ(scalar("select name from groups where id_group = 12").toString(), QString(50, u'Г'));
    EXPECT_EQ(scalar("select id_parent from groups where id_group = 11").toInt(), 10);
    // Products 100 to 104 and the old product 5. The repeated KIT-1 line adds no second row.
    EXPECT_EQ(count("products"), 6);
    // In SQL one null makes the whole concatenation null, so this query suits only a product with
    // every column filled. Product 104 is read with coalesce instead. Joined to text inside the
    // database, prices show four decimals, 12.5 as 12.5000.
    const QString row = "select name||'/'||shortcode||'/'||fullname||'/'||description||'/'||"
                        "id_group||'/'||id_unit||'/'||price_retail||'/'||flag_action||'/'||"
                        "in_pack||'/'||razmer||'/'||id_analog from products where id_product = ";
    EXPECT_EQ(scalar(row + "100").toString(),
              "ABC-100/SC-1/Поршень/Поршень двигателя/11/1/12.5000/0/4.0000/76 мм/7");
    EXPECT_EQ(scalar("select name from products where id_product = 103").toString(),
              QString(30, u'N'));
    EXPECT_EQ(scalar("select description from products where id_product = 103").toString(),
              QString(90, u'd'));
    EXPECT_EQ(scalar("select id_group||'/'||price_retail from products where id_product = 103")
                  .toString(),
              "10/7.1250");
    // The line ends after the name and the short code, so the full name and the unit are stored as
    // null, while the price becomes 0.
    EXPECT_EQ(scalar("select coalesce(fullname, 'null')||'/'||price_retail||'/'||"
                     "coalesce(id_unit, -1) from products where id_product = 104")
                  .toString(),
              "null/0.0000/-1");
    EXPECT_EQ(count("product_analogs"), 2); // the old link is gone
    EXPECT_EQ(scalar("select date_price from main_info").toDate(), QDate(2026, 3, 15));
    // The program's own open query must show the new date too, not only the table.
    EXPECT_EQ(dm_->qryMainInfo.value("DATE_PRICE").toDate(), QDate(2026, 3, 15));
    EXPECT_TRUE(leftInTempFolder().isEmpty()) << leftInTempFolder().join(' ').toStdString();

    // Panel 0 shows the customer number again after each step; the blank line showed the
    // line before it once more.
    EXPECT_EQ(progress_.status, "C-17");
    // Once for its own line and once for the blank line after it.
    EXPECT_EQ(progress_.shown.count(QString::fromUtf8("Импортируем позицию: ") + "KIT-1"), 2);
    EXPECT_TRUE(progress_.shown.contains(QString::fromUtf8("Импортируем ед.изм: Двенадцать")));
    EXPECT_TRUE(progress_.shown.contains(QString::fromUtf8("Импортируем комплектацию: 102")));
    // The bar counts from 0, so with two records both its maximum and its last position are 1.
    EXPECT_EQ(progress_.max, 1); // parts: two records
    EXPECT_EQ(progress_.position, 1);
}

// Packages as other archivers write them, folder entries and all: Info-ZIP's zip64 and
// 7-Zip's WinZip AES.
TEST_F(CatalogueImport, PackagesOfOtherArchiversImport) {
    // The external programs take the password as a command-line option, hence text instead of
    // bytes.
    const QString password = QString::fromLatin1(Password);
    const struct {
        const char* name;
        const char* program;
        QStringList options;
    } archivers[] = {
        {"zip -r -fz", "zip", {"-q", "-r", "-fz", "-P", password}},
        {"7-Zip AES-256", "7z", {"a", "-tzip", "-bd", "-bso0", "-mem=AES256", "-p" + password}},
        {"7-Zip AES-128", "7z", {"a", "-tzip", "-bd", "-bso0", "-mem=AES128", "-p" + password}},
    };
    for (const auto& a : archivers) {
        SCOPED_TRACE(a.name);
        resetCatalogue();
        // The counter goes up here and the folder name below uses the same value, so each archiver
        // packs from a folder of its own.
        const QString archive = archivePath(QStringLiteral("u-%1").arg(++archives_));
        test::packWithArchiver(dir_.filePath(QStringLiteral("supplier-%1").arg(archives_)),
                               catalogue(), QString::fromLatin1(a.program), a.options, archive,
                               {"DATA"});
        EXPECT_EQ(importer_.ImportCataloguePackage(archive), PackageResult::Imported);
        EXPECT_TRUE(messages().empty()) << messageTexts().join('|').toStdString();
        EXPECT_EQ(count("products"), 4); // the three of the package and the old one
        EXPECT_EQ(count("product_analogs"), 2);
        EXPECT_EQ(scalar("select date_price from main_info").toDate(), QDate(2026, 3, 15));
        EXPECT_TRUE(leftInTempFolder().isEmpty()) << leftInTempFolder().join(' ').toStdString();
    }
}

// A step that finds text in the panel restores it, and one that finds the panel empty leaves its
// completion text there. The second half runs a single step on a file laid straight into the
// temporary folder, without any archive.
TEST_F(CatalogueImport, AStepPutsBackTheStatusTextOrShowsItsCompletionText) {
    resetCatalogue();
    ASSERT_EQ(import(catalogue()), PackageResult::Imported);
    // The setup check found the panel empty; each step after it put its text back.
    EXPECT_EQ(progress_.status, QString::fromUtf8("Импорт предложений завершен"));

    QDir(tempFolder_).mkpath("DATA");
    // The paths are joined without a separator, so tempFolder_ has to end in one.
    QFile units(tempFolder_ + "DATA/units");
    ASSERT_TRUE(units.open(QIODevice::WriteOnly));
    units.write(test::packageText({"|7|м"}));
    // Closing writes out what QFile still buffers, and the step reads the file right after.
    units.close();
    // With the panel empty the step has nothing to put back, which is what brings up its
    // completion text.
    progress_.status.clear();
    importer_.ImportUnits();
    EXPECT_EQ(progress_.status, QString::fromUtf8("Импорт ед.изм. завершено"));
    EXPECT_EQ(scalar("select name from units where id_unit = 7").toString(), "м");
}

TEST_F(CatalogueImport, DateAndVersionDecideWhetherThePackageIsCurrent) {
    struct Case {
        const char* stored; // DATE_PRICE, null when empty
        const char* date;
        const char* version;
        bool imported;
    };
    // A package counts as current when its date is not before the stored one and its version reads
    // 4. The version is compared as trimmed text: "4 " passes, "04" does not. Dates may come as
    // 15.03.2026, 6.4.2026 or 2026-03-16, and with no stored date even one of 2001 is accepted.
    const Case cases[] = {
        {"2026-03-15", "15.03.2026", "4", true}, // the same day as the prices
        {"2026-03-15", "14.03.2026", "4", false}, {"", "01.01.2001", "4", true},
        {"2026-03-15", "16.03.2026", "4 ", true}, {"2026-03-15", "16.03.2026", "04", false},
        {"2026-03-15", "16.03.2026", "3", false}, {"2026-03-15", "2026-03-16", "4", true},
        {"2026-03-15", "6.4.2026", "4", true},
    };
    // A refusal says why: an older package or one of another format version.
    const auto refusalOf = [](const char* date) {
        // The fixed date works because every refused case has 2026-03-15 stored. A package of
        // 14.03.2026 is therefore stale, while one of 16.03.2026 can only have been refused for
        // its version.
        return update::ParsePackageDate(date) < QDate(2026, 3, 15)
                   ? update::FailureKind::PackageStale
                   : update::FailureKind::PackageOtherVersion;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2 '%3'").arg(c.stored, c.date, c.version).toStdString());
        resetCatalogue();
        if (*c.stored)
            exec(QString("update main_info set date_price = '%1'").arg(c.stored));
        // The restart inside resetCatalogue() came before the date was set, so another is needed
        // for the program to work with the new date.
        restart();
        const QDate before = dm_->PriceDate();
        const PackageResult result = import(catalogue(c.date, c.version));
        EXPECT_EQ(result, c.imported ? PackageResult::Imported : PackageResult::Refused);
        if (c.imported) {
            EXPECT_TRUE(messages().empty());
            EXPECT_EQ(count("products"), 4);
            EXPECT_EQ(scalar("select date_price from main_info").toDate(),
                      update::ParsePackageDate(c.date));
        } else {
            // The user is shown nothing for such a refusal; the caller learns the reason from
            // refusal().
            EXPECT_TRUE(messageTexts().isEmpty());
            EXPECT_EQ(importer_.refusal().kind, refusalOf(c.date));
            EXPECT_EQ(count("products"), 1);
            EXPECT_EQ(scalar("select date_price from main_info").toDate(), before);
        }
        EXPECT_TRUE(leftInTempFolder().isEmpty());
    }
}

TEST_F(CatalogueImport, SetupInstructionsForThisCustomer) {
    const QString forbidden = QString::fromUtf8("ВНИМАНИЕ! Импорт обновлений Вам запрещен!\n\r");
    const QString removed =
        QString::fromUtf8("ВНИМАНИЕ! Импорт обновлений Вам запрещен! Цены из базы удалены!\n\r");
    using Messages = std::vector<std::pair<MessageKind, QString>>;
    struct Case {
        QStringList setup;
        bool imported;
        Messages messages;
        bool pricesCleared;
        bool endRequested;
    };
    // The third field selects the action for the named customer. 0 warns and imports, with a
    // standard text if none is given; 1 refuses; 2 refuses and clears the prices; 9 does the same,
    // asks the program to end and leaves the lines after it unread. An unknown action such as 5,
    // another customer's code or a keyword in lower case has no effect. Lines are taken in order,
    // so a warning can precede a refusal.
    const Case cases[] = {
        {{"BLACKLIST|C-99|2|другому клиенту"}, true, {}, false, false},
        {{"BLACKLIST|C-17|0|"},
         true,
         {{MessageKind::Warning,
           "ПРЕДУПРЕЖДЕНИЕ! Просьба обратиться к одному из менеджеров поставщика!"}},
         false,
         false},
        {{" BLACKLIST | C-17 | 0 | Позвоните нам "},
         true,
         {{MessageKind::Warning, "Позвоните нам"}},
         false,
         false},
        {{"BLACKLIST|C-17|1|Долг"},
         false,
         {{MessageKind::Warning, forbidden + "Долг"}},
         false,
         false},
        {{"BLACKLIST|C-17|2|Долг"}, false, {{MessageKind::Warning, removed + "Долг"}}, true, false},
        {{"BLACKLIST|C-17|9|Конец", "WARNINGBEFOREUPDATE|не читается|-|-"},
         false,
         {{MessageKind::Warning, removed + "Конец"}},
         true,
         true},
        {{"BLACKLIST|C-17|5|неизвестное действие"}, true, {}, false, false},
        {{"blacklist|C-17|1|регистр важен"}, true, {}, false, false},
        {{"BLACKLIST|C-17|0|Первое", "BLACKLIST|C-17|1|Второе"},
         false,
         {{MessageKind::Warning, "Первое"}, {MessageKind::Warning, forbidden + "Второе"}},
         false,
         false},
        // The blank line presents the line before it once more.
        {{"WARNINGBEFOREUPDATE|Большое обновление||", "", "|||"},
         true,
         {{MessageKind::Information, "Большое обновление"},
          {MessageKind::Information, "Большое обновление"}},
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup.join(" / ").toStdString());
        resetCatalogue();
        PackageContent content = catalogue();
        content["DATA/setup"] = c.setup;
        EXPECT_EQ(import(content), c.imported ? PackageResult::Imported : PackageResult::Refused);
        // Compares kind, text and order together, so an extra message or a swapped pair fails as
        // well.
        EXPECT_EQ(messages(), c.messages);
        EXPECT_EQ(count("products"), c.imported ? 4 : 1);
        // Clearing the prices sets them to 0 and keeps the product, as the count above also shows.
        EXPECT_EQ(scalar("select price_retail from products where id_product = 5").toString(),
                  c.pricesCleared ? "0" : "9.99");
        EXPECT_EQ(importer_.EndRequested, c.endRequested);
        EXPECT_TRUE(leftInTempFolder().isEmpty());
    }
}

TEST_F(CatalogueImport, APackageWithoutSetupFileIsRefusedAsStale) {
    resetCatalogue();
    PackageContent content = catalogue();
    content.erase("DATA/setup");
    content.erase("DATA/actions"); // not read, so not needed
    // A missing setup member is a refusal with a kind of its own, whereas a missing parts member
    // makes the import throw.
    EXPECT_EQ(import(content), PackageResult::Refused);
    EXPECT_TRUE(messageTexts().isEmpty());
    EXPECT_EQ(importer_.refusal().kind, update::FailureKind::SetupMissing);
    expectUnchangedCatalogue();
}

// A package that fails in any of its members, at its first line or its last, leaves the
// catalogue exactly as it was, table by table: the members before the failing one are rolled
// back with it.
TEST_F(CatalogueImport, APackageFailingInAnyMemberLeavesTheCatalogueAsItWas) {
    // The lines replace the named member's content in the standard package, and the error is a
    // fragment that the thrown text must contain.
    struct Case {
        std::string name;
        QString file;
        QStringList lines;
        QString error;
    };
    // Line numbers in the errors count from 1. The line with 12 fields splits into elements 0 to
    // 11, so reading element 12 fails. Only a first line fails this way, since a later short one
    // has its missing fields read as empty.
    std::vector<Case> cases = {
        {"a unit without its id",
         "DATA/units",
         {"|1|шт", "||компл"},
         "DATA/units\" failed at line 2"},
        {"a group id that is no number",
         "DATA/groups",
         {"|x10|-1|Двигатель"},
         "DATA/groups\" failed at line 1: field 1 \"x10\" is not a whole number"},
        {"a first line with 12 fields",
         "DATA/products",
         {"|100|11|ABC-100|SC-1|Поршень|Поршень двигателя|1|12.5|0|4|76 мм",
          "|101|11|ABC-101|SC-2|Кольцо|Кольца|2|3.25|1|1|76 мм|7"},
         "DATA/products\" failed at line 1: List index out of bounds (12)"},
        {"a record the procedure rejects",
         "DATA/products",
         {"|100|11|ABC-100|SC-1|Поршень|Поршень двигателя|1|12.5|0|4|76 мм|7",
          "|101|11||SC-2|Кольцо|Кольца|2|3.25|1|1|76 мм|7"},
         "DATA/products\" failed at line 2: "},
        {"a price that is no number",
         "DATA/products",
         {"|100|11|ABC-100|SC-1|Поршень|Поршень двигателя|1|12,5|0|4|76 мм|7"},
         "failed at line 1: field 8 \"12,5\" is not a number"},
        {"a part without its product", "DATA/parts", {"|102|100", "|102|"}, "DATA/parts"},
    };
    // Values the database's own conversion would take, each landing on another record or
    // changing its value: the file is refused before any of it is stored.
    const QString good = "|100|11|ABC-100|SC-1|Поршень|Поршень двигателя|1|12.5|0|4|76 мм|7";
    // Some values sit one step past a limit: 2147483648 is one above the largest 32-bit integer,
    // and 922337203685477.5808 is 0.0001 above the largest 64-bit number with four decimals. In
    // field 8 the price limit speaks first, so a number of twenty nines is reported there as too
    // large a price, but in field 10 as out of range.
    const struct {
        const char* value;
        int field;
        const char* reason;
    } malformed[] = {
        {"1.5", 1, "is not a whole number"},
        {"2.4", 1, "is not a whole number"},
        {"1e1", 1, "is not a whole number"},
        {"0x10", 1, "is not a whole number"},
        {"2147483648", 1, "is out of range: whole numbers run from -2147483648 to 2147483647"},
        {"-2147483649", 7, "is out of range"},
        {"11.4", 2, "is not a whole number"},
        {"0x1A", 8, "is not a number with a point before its decimals"},
        {"1e3", 8, "is not a number with a point before its decimals"},
        {"16000000000000", 8, "is beyond the largest price, 1000000000"},
        {"-1000000000", 8, "is beyond the largest price"},
        {"1.2.3", 10, "is not a number with a point before its decimals"},
        {"922337203685477.5808", 10, "is out of range: numbers run from -922337203685477.5807"},
        {"-99999999999999999999", 10, "is out of range"},
        {"99999999999999999999", 8, "is beyond the largest price, 1000000000"},
        {"7,0", 12, "is not a whole number"},
    };
    for (const auto& m : malformed) {
        QStringList fields = good.split(u'|');
        fields[m.field] = QString::fromUtf8(m.value);
        cases.push_back({QStringLiteral("field %1 = %2").arg(m.field).arg(m.value).toStdString(),
                         "DATA/products",
                         {good, fields.join(u'|')},
                         QStringLiteral("failed at line 2: field %1 \"%2\" %3")
                             .arg(m.field)
                             .arg(QString::fromUtf8(m.value), QString::fromUtf8(m.reason))});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetCatalogue();
        // The reset leaves units and groups empty. One row in each shows that a rollback keeps
        // what was there as well as removing what was added.
        exec("insert into units (id_unit, name) values (9, 'old')");
        exec("insert into groups (id_group, id_parent, name) values (90, -1, 'Old')");
        // Taken after all preparation, so that any difference found later comes from the import
        // alone.
        const test::Snapshot before = test::CatalogueSnapshot(dm_->database());
        PackageContent content = catalogue();
        content[c.file] = c.lines;
        progress_.showStatus(QStringLiteral("before"));
        // The exception is caught by hand because its text has to be examined; reaching the line
        // after the import means nothing was thrown.
        try {
            import(content);
            ADD_FAILURE() << "no error";
        } catch (const ImportError& e) {
            EXPECT_TRUE(e.text().contains(c.error)) << e.text().toStdString();
        }
        const test::Snapshot after = test::CatalogueSnapshot(dm_->database());
        EXPECT_TRUE(before == after)
            << test::DifferingTables(before, after).join(", ").toStdString();
        // The status is the one of before, not the record the failing step was at.
        EXPECT_EQ(progress_.status, QStringLiteral("before"));
        EXPECT_EQ(count("units"), 1);
        EXPECT_EQ(count("groups"), 1);
        EXPECT_EQ(count("products"), 1);
        EXPECT_EQ(scalar("select price_retail from products where id_product = 5").toString(),
                  "9.99");
        EXPECT_EQ(count("product_analogs"), 1);
        EXPECT_TRUE(scalar("select date_price from main_info").isNull());
        // A write transaction left open by the failure would stay in the way of later work on the
        // database.
        EXPECT_FALSE(dm_->database().writing());
        EXPECT_TRUE(leftInTempFolder().isEmpty());
    }
}

// Every id of every file is a whole number, the offers file's too, which nothing else reads.
TEST_F(CatalogueImport, AnIdThatIsNoWholeNumberRefusesThePackageInEveryFile) {
    const struct {
        const char* file;
        int field;
        const char* value;
        const char* reason;
    } cases[] = {
        {"DATA/units", 1, "x20000", "is not a whole number"},
        {"DATA/groups", 1, "x20000", "is not a whole number"},
        {"DATA/groups", 2, "1.0", "is not a whole number"},
        {"DATA/products", 1, "x20000", "is not a whole number"},
        {"DATA/products", 2, "11a", "is not a whole number"},
        {"DATA/products", 7, "1e0", "is not a whole number"},
        {"DATA/products", 12, "0x7", "is not a whole number"},
        {"DATA/parts", 1, "x20000", "is not a whole number"},
        {"DATA/parts", 2, "100.", "is not a whole number"},
        {"DATA/actions", 1, "x20000", "is not a whole number"},
        {"DATA/actions", 1, "99999999999", "is out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " field " + std::to_string(c.field));
        resetCatalogue();
        PackageContent content = catalogue();
        QStringList fields = content[c.file].front().split(u'|');
        fields[c.field] = QString::fromLatin1(c.value);
        content[c.file].front() = fields.join(u'|');
        try {
            import(content);
            ADD_FAILURE() << "no error";
        } catch (const ImportError& e) {
            EXPECT_TRUE(
                e.text().contains(QStringLiteral("%1\" failed at line 1: field %2 \"%3\" %4")
                                      .arg(c.file)
                                      .arg(c.field)
                                      .arg(c.value, c.reason)))
                << e.text().toStdString();
        }
        EXPECT_TRUE(scalar("select date_price from main_info").isNull());
    }
    // The offers file is checked before any file is imported; a line without an id fails too.
    for (const QStringList& lines : {QStringList{"|100", "|x20000"}, QStringList{"|100", "|"}}) {
        SCOPED_TRACE(lines.join(u' ').toStdString());
        resetCatalogue();
        PackageContent content = catalogue();
        content["DATA/actions"] = lines;
        EXPECT_THROW(import(content), ImportError);
        // This check does not cover units and groups, so they are counted next. The package brings
        // two of each, and zero means that not even the first files were stored.
        expectUnchangedCatalogue();
        EXPECT_EQ(count("units"), 0);
        EXPECT_EQ(count("groups"), 0);
    }
}

TEST_F(CatalogueImport, ABadPackageFailsBeforeAnythingChanges) {
    // The function creates the archive at the path it is given, or leaves it absent for the case
    // of the missing file. Its assertions return from that function only, not from the test.
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        const char* error;
    };
    // The returned function captures content and password by value, because it is called long
    // after this one's parameters are gone.
    auto withContent = [](PackageContent content, QByteArray password = Password) {
        return [=](const QString& path) { test::packWithWriter(content, password, path); };
    };
    PackageContent noParts = catalogue();
    noParts.erase("DATA/parts");
    PackageContent shortInfo = catalogue();
    shortInfo["DATA/info"] = QStringList{"15.03.2026"};
    const Case cases[] = {
        {"wrong password", withContent(catalogue(), "wrongpas"), "Wrong password provided"},
        {"missing member", withContent(noParts), "member DATA/parts): the package has no such"},
        {"not a zip file",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("<html>404 Not Found</html>");
         },
         "cannot be opened: Not a zip archive"},
        {"cut short",
         [this](const QString& path) {
             // The complete archive is written beside the target and copied without its last 40
             // bytes. A zip file is opened from the end record of its directory, at least 22 bytes
             // at the very end, so the cut removes it. Both files close when the function returns,
             // before the import reads them.
             const QString whole = path + ".whole";
             test::packWithWriter(catalogue(), Password, whole);
             QFile in(whole);
             ASSERT_TRUE(in.open(QIODevice::ReadOnly));
             QFile out(path);
             ASSERT_TRUE(out.open(QIODevice::WriteOnly));
             out.write(in.readAll().chopped(40));
         },
         "cannot be opened"},
        {"empty file",
         [](const QString& path) {
             // Opening for writing is enough to create a file of zero length.
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         "cannot be opened: Not a zip archive"},
        {"information file of one line", withContent(shortInfo), "has 1 lines; it needs two"},
        {"date that is no date", withContent(catalogue("31.02.2026")), "\"31.02.2026\""},
        {"missing file", [](const QString&) {}, "No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetCatalogue();
        const QString archive = archivePath(QStringLiteral("bad-%1").arg(++archives_));
        c.make(archive);
        try {
            importer_.ImportCataloguePackage(archive);
            ADD_FAILURE() << "no error";
        } catch (const ImportError& e) {
            EXPECT_TRUE(e.text().contains(c.error)) << e.text().toStdString();
        }
        EXPECT_TRUE(messages().empty());
        // The reset left no units and the standard package brings two, so a single one here would
        // mean that importing had begun.
        EXPECT_EQ(count("units"), 0);
        expectUnchangedCatalogue();
        EXPECT_TRUE(leftInTempFolder().isEmpty());
    }
}

TEST_F(CatalogueImport, MembersAreFoundWithEitherSeparatorAndNothingIsWrittenOutside) {
    resetCatalogue();
    PackageContent content;
    for (const auto& [name, lines] : catalogue())
        content[QString(name).replace('/', '\\')] = lines;
    // These names lead out of the temporary folder or differ from a real member in case alone.
    // Each carries a group 66, which would raise the count of groups from 2 to 3 if it were read.
    for (const QString& hostile :
         {QString("../evil"), QString("DATA/../../evil"), QString("DATA\\..\\..\\evil"),
          dir_.filePath("evil"), QString("DATA/Groups"), QString("data/groups")})
        content[hostile] = QStringList{"|66|-1|чужая группа"};
    const QString archive = archivePath("windows");
    test::packWithWriter(content, Password, archive);

    EXPECT_EQ(importer_.ImportCataloguePackage(archive), PackageResult::Imported);
    EXPECT_EQ(count("groups"), 2);
    EXPECT_EQ(count("products"), 4);
    // The places where those members would have landed if their names had been used as paths.
    for (const QString& place : {tempFolder_ + "../evil", dir_.filePath("evil"),
                                 tempFolder_ + "evil", tempFolder_ + "DATA/Groups"})
        EXPECT_FALSE(QFile::exists(place)) << place.toStdString();
    EXPECT_TRUE(leftInTempFolder().isEmpty());
}

TEST_F(CatalogueImport, APackageThatWillGrowTheCatalogueGetsALargerCacheAndOpenListsReadOn) {
    resetCatalogue();
    db::CatalogueDb& database = dm_->database();
    // A small package leaves the new catalogue's cache as it is.
    EXPECT_EQ(import(catalogue()), PackageResult::Imported);
    EXPECT_EQ(database.connection().pageCache().buffers, db::MinPageBuffers);

    db::Dataset list("list", database);
    list.setSelectSql("select id_product, name from products order by id_product");
    // With batches of one row, opening fetches only product 5. The list is thus still in the
    // middle of its reading when the import runs.
    list.setBatchSize(1);
    list.open();
    ASSERT_EQ(list.recordCount(), 1);

    // Files of about 20 MB unpacked (the actions file, which is unpacked but not read, makes
    // the bulk): the catalogue is opened anew with the cache for what it will hold, and with
    // the reading cache again once the import is over.
    PackageContent grown = catalogue("16.03.2026");
    grown["DATA/products"] << "|104|10|NEW-104|SC-5|Новинка|Новая позиция|1|5|0|1||";
    // A line has 3 + 97 = 100 characters, and 200,000 of them make the 20 MB. The first field is a
    // plain 7 because the ids of this file are checked, and a malformed one would stop the import.
    grown["DATA/actions"] = QStringList(200'000, "|7|" + QString(97, u'7'));
    int inactive = -1;
    int buffers = -1;
    // Calls the import function directly, since the probing kind has to be passed in and importer_
    // offers no place for it.
    update::ImportContext context{update::catalogueDataOf(*dm_), progress_, tempFolder_};
    EXPECT_EQ(
        update::ImportWholePackage(
            context, test::CatalogueKindProbingIndexes(inactive, false, &buffers), pack(grown))
            .result,
        PackageResult::Imported);
    // Measured while the import ran, in contrast to the next check, which looks at the connection
    // once it is over.
    EXPECT_GT(buffers, db::MinPageBuffers);
    EXPECT_EQ(database.connection().pageCache().buffers, db::ReadingPageBuffers);

    // The list opened before reads on where it stopped.
    list.fetchAll();
    // Product 5 was fetched before the import and must not come twice. The rest is read afterwards
    // and includes 104, which did not exist when the list was opened.
    const QList<int> ids{5, 100, 101, 102, 104};
    // Stops the test on a wrong count, so the loop does not read rows that are not there.
    ASSERT_EQ(list.recordCount(), ids.size());
    for (int row = 0; row < ids.size(); ++row)
        EXPECT_EQ(list.value(row, 0).toInt(), ids[row]) << row;
}

TEST_F(CatalogueImport, AMemberStoredTwiceIsAnError) {
    resetCatalogue();
    PackageContent content = catalogue();
    // The standard package already holds DATA/groups. With either separator accepted, both names
    // mean the same member, and the import must not choose between them.
    content["DATA\\groups"] = QStringList{"|66|-1|вторая копия"};
    const QString archive = archivePath("twice");
    test::packWithWriter(content, Password, archive);
    try {
        importer_.ImportCataloguePackage(archive);
        ADD_FAILURE() << "no error";
    } catch (const ImportError& e) {
        EXPECT_TRUE(e.text().contains("DATA/groups): the package holds this member more than once"))
            << e.text().toStdString();
    }
    expectUnchangedCatalogue();
}

} // namespace
