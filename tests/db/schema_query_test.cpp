// What the program reads from the catalogue: the lists, the detail procedures, the group path,
// the search key, and every statement it issues.
#include "schema_fixture.h"

#include "db/ProductQuery.h"
#include "db/Statement.h"

namespace vendra::db::test {
namespace {

// Fills a small catalogue through the import procedures and checks what the reading side gets back
// from it. The fixture's SetUp loads products 1 to 5 with their groups, units, links and stock
// into the test's own transaction, and the tests add rows under higher ids. Some tests run SQL
// text as it stands; others fill a ProductQuery, turn it into SQL with productQuerySql, bind it
// with bindProductQuery and fetch through a Statement. The expected rows follow from the data in
// SetUp, so a change there reaches nearly every test.
const QString Null = QStringLiteral("<null>");
// The closing "where 1=1 " lets a test append either "and ..." or an "order by" directly. The left
// joins keep products whose unit or group has no row, with null in UNITNAME or DISCOUNT.
const QString BaseProductSelect =
    QStringLiteral("select p.*,u.name as unitname, g.discount from products p left join units u on "
                   "p.id_unit=u.id_unit left join groups g on p.id_group=g.id_group where 1=1 ");
// The products whose stored search key holds a fragment (the key, kept by a trigger, is there
// for the stored files and the server library).
const QString KeySelect =
    QStringLiteral("select p.id_product from products p where p.searchs like ?");

using Rows = std::vector<QStringList>;

class CatalogueQueryTest : public SchemaTest {
protected:
    void SetUp() override {
        // Must come first, since the imports below run in the transaction that belongs to the
        // test.
        SchemaTest::SetUp();
        // Each row is id, parent and name, and an empty string is put before them as the
        // procedure's first argument. The rows form the chain 2, 1, 0; the parent -1 of group 0
        // has no row.
        for (const QStringList& g :
             {QStringList{"0", "-1", "Каталог"}, {"1", "0", "Фильтры"}, {"2", "1", "Масляные"}})
            callImport("SP_IMPORT_GROUP_1", QStringList{""} + g);
        // Only group 1 gets a discount. Product 3 therefore shows 5, products 1, 2 and 5 in group
        // 2 show 0, and product 4, whose group 77 has no row, shows null.
        exec("update groups set discount = 5 where id_group = 1");
        callImport("SP_IMPORT_UNIT_1", {"", "1", "шт"});
        // ID_PRODUCT, code, group, unit, flag, analog link
        for (const QStringList& p : {QStringList{"1", "AB-100", "2", "1", "0", "7"},
                                     {"2", "AB-050", "2", "1", "1", "7"},
                                     {"3", "cd-200", "1", "99", "0", "7"}, // no such unit
                                     {"4", "EF-300", "77", "1", "0", "8"}, // no such group
                                     {"5", "GH-400", "2", "1", "0", ""}})
            callImport("SP_IMPORT_PRODUCT_1", {"", p[0], p[1], "S" + p[0], "Name " + p[0], "", p[2],
                                               p[3], "10.5", p[4], "4", "R" + p[0], p[5]});
        for (const char* part : {"4", "5", "999"}) // 999 is not in the catalogue
            callImport("SP_IMPORT_ANALOG_1", {"", "1", part});
        // Each row is store, store name, product and quantity. Product 2 has 3 in store 1 and 2 in
        // store 2, so 5 in all; product 4 has 1, in store 1 only.
        for (const QStringList& s : {QStringList{"1", "Склад А", "2", "3"},
                                     {"1", "Склад А", "4", "1"},
                                     {"2", "Склад Б", "2", "2"}})
            callImport("SP_IMPORT_NALQUAN_1", s);
    }

    // Keeps the first value of each row. No rows give an empty list, so a test can compare with {}
    // directly.
    QStringList column(const QString& sql, const std::vector<DbValue>& params = {}) {
        QStringList values;
        for (const QStringList& row : rows(sql, params))
            values << row.front();
        return values;
    }
};

TEST_F(CatalogueQueryTest, AnalogsShareTheLinkAndLeaveOutTheProductItself) {
    const QString sql = QStringLiteral("select * from sp_get_analogs (?ID_PRODUCT, ?ID_STORE)");
    // Products 1, 2 and 3 share link 7, and product 1 itself is left out. A null store adds up all
    // stores, so AB-050 has 3 + 2 = 5; a product without stock shows 0, not null. The order of the
    // values is the one checked in DetailProceduresNameTheirColumnsAsTheGridsRead.
    EXPECT_EQ(
        rows(sql, {1, DbValue()}),
        (Rows{{"AB-050", "Name 2", "2", "10.5", "0", "1", "S2", "шт", "R2", "4", "5", "7", "2"},
              {"cd-200", "Name 3", "1", "10.5", "5", "0", "S3", Null, "R3", "4", "0", "7", "3"}}));
    // With a store given, only its own stock counts: 2 of AB-050's 5. Products the store does not
    // hold are still listed, with 0.
    EXPECT_EQ(rows("select productname, rest from sp_get_analogs (1, 2)"),
              (Rows{{"AB-050", "2"}, {"cd-200", "0"}}));
    // Three ways to have no analogs: link 8 belongs to product 4 alone, product 5 was imported
    // with an empty link, and 999 is no product. The empty link must not count as a shared one.
    for (int alone : {4, 5, 999})
        EXPECT_TRUE(rows(sql, {alone, DbValue()}).empty()) << alone;
}

TEST_F(CatalogueQueryTest, KitPartsListTheLinkedProducts) {
    const QString sql =
        QStringLiteral("select * from sp_get_product_parts (?ID_PRODUCT, ?ID_STORE)");
    // The link to 999 gives no row, because there is no such product. EF-300 keeps its group
    // number 77 although its discount is null, and GH-400's empty link has been stored as null.
    EXPECT_EQ(
        rows(sql, {1, DbValue()}),
        (Rows{{"EF-300", "Name 4", "77", "10.5", Null, "0", "S4", "шт", "R4", "4", "1", "8", "4"},
              {"GH-400", "Name 5", "2", "10.5", "0", "0", "S5", "шт", "R5", "4", "0", Null, "5"}}));
    EXPECT_EQ(column("select rest from sp_get_product_parts (1, 2)"), (QStringList{"0", "0"}));
    EXPECT_TRUE(rows(sql, {2, DbValue()}).empty());
}

TEST_F(CatalogueQueryTest, DetailProceduresNameTheirColumnsAsTheGridsRead) {
    const QStringList expected{"PRODUCTNAME", "PRODUCTFULLNAME", "ID_GROUP",  "PRICE_RETAIL",
                               "DISCOUNT",    "FLAG_ACTION",     "SHORTCODE", "UNITNAME",
                               "RAZMER",      "IN_PACK",         "REST",      "ID_ANALOG",
                               "ID_PRODUCT"};
    for (const char* procedure : {"sp_get_analogs", "sp_get_product_parts"}) {
        // The statement is prepared but not executed, so no parameters are bound: the column names
        // are known from the preparation alone.
        Statement statement(tx(), QStringLiteral("select * from %1 (?, ?)").arg(procedure));
        QStringList names;
        for (int i = 0; i < statement.columnCount(); ++i)
            names << statement.columnName(i);
        EXPECT_EQ(names, expected) << procedure;
    }
}

TEST_F(CatalogueQueryTest, GroupPathRunsFromTheGroupUpAndAlwaysEnds) {
    for (const QStringList& g : {QStringList{"5", "6", "C5"},
                                 {"6", "7", "C6"},
                                 {"7", "6", "C7"},
                                 {"8", "8", "Self"},
                                 {"9", "42", "Orphan"}})
        callImport("SP_IMPORT_GROUP_1", QStringList{""} + g);
    // The path ends where a parent has no row, as above groups 0 and 9, or where the next parent
    // has been passed already. From 5 it goes to 6 and 7; the parent of 7 is 6 again, so it stops
    // after three names. An unknown group gives no rows.
    const struct {
        int group;
        QStringList names;
    } cases[] = {{2, {"Масляные", "Фильтры", "Каталог"}},
                 {0, {"Каталог"}},
                 {5, {"C5", "C6", "C7"}}, // 6 and 7 are each other's parents
                 {8, {"Self"}},
                 {9, {"Orphan"}}, // parent row missing
                 {123, {}}};
    for (const auto& c : cases)
        EXPECT_EQ(column(QStringLiteral("select name from scan_tree1(%1)").arg(c.group)), c.names)
            << c.group;
}

TEST_F(CatalogueQueryTest, ProductsWithoutGroupOrUnitAreListed) {
    // OpenProductById's form of the product list statement.
    const struct {
        int id;
        QString unitName, discount;
    } cases[] = {{1, "шт", "0"}, {3, Null, "5"}, {4, "шт", Null}};
    for (const auto& c : cases) {
        Statement statement(tx(),
                            BaseProductSelect + QStringLiteral("and p.id_product = %1 ").arg(c.id));
        statement.execute();
        // An assertion that ends the test, because the values below can only be read from a
        // fetched row.
        ASSERT_TRUE(statement.fetch()) << c.id;
        EXPECT_EQ(asText(statement.value("UNITNAME")), c.unitName) << c.id;
        EXPECT_EQ(asText(statement.value("DISCOUNT")), c.discount) << c.id;
    }
    QString whole = BaseProductSelect + " order by p.name";
    // Position 6 is just behind the word "select", which is where Firebird expects "first 40".
    whole.insert(6, " first 40 ");
    // The outer select picks NAME, since column() would otherwise return the first column of p.*.
    // The list is in the column's own order, where capitals come before small letters, so cd-200
    // is last.
    EXPECT_EQ(column("select name from (" + whole + ")"),
              (QStringList{"AB-050", "AB-100", "EF-300", "GH-400", "cd-200"}));
    EXPECT_EQ(
        column("select name from (" + BaseProductSelect + " and (p.id_group = 2) order by p.name)"),
        (QStringList{"AB-050", "AB-100", "GH-400"}));
}

TEST_F(CatalogueQueryTest, TypeAheadMatchesPrefixInAnyCase) {
    // Only the column is put into capitals, not the parameter, so the typed text has to arrive in
    // capitals. Signs count here: CD-2 needs its hyphen, and Ё is not read as Е.
    const QString sql = BaseProductSelect + "and (upper(p.%1) starting with ?)  order by p.name";
    EXPECT_EQ(column("select name from (" + sql.arg("NAME") + ")", {"AB"}),
              (QStringList{"AB-050", "AB-100"}));
    EXPECT_EQ(column("select name from (" + sql.arg("NAME") + ")", {"CD-2"}),
              QStringList{"cd-200"});
    callImport("SP_IMPORT_PRODUCT_1",
               {"", "6", "фильтр-1", "", "ёлка", "", "", "", "", "", "", "", ""});
    EXPECT_EQ(column("select name from (" + sql.arg("NAME") + ")", {"ФИЛ"}),
              QStringList{"фильтр-1"});
    EXPECT_EQ(column("select name from (" + sql.arg("FULLNAME") + ")", {"ЁЛ"}),
              QStringList{"фильтр-1"});
}

// The type-ahead on a code reads the column as the search reads codes.
// The list narrows to the codes of the key; it reads them from where they lie in the code's
// order, unless a code of the key begins with a separator.
TEST_F(CatalogueQueryTest, TypeAheadOnACodeIgnoresSeparatorsAndCase) {
    callImport("SP_IMPORT_PRODUCT_1",
               {"", "6", "Ёж/(1) 2.3,4:5;6_7\\8", "", "", "", "", "", "", "", "", "", ""});
    callImport("SP_IMPORT_PRODUCT_1",
               {"", "7", "-ab/7", "", "", "", "", "", "", "", "", "", ""}); // a separator first
    // The 18 codes take the ids 8 to 25, below the 30 to 32 inserted by hand further down. EO-1
    // and кж-3 are near misses: they follow the codes of EN and КЕ and must stay out of those
    // lists.
    int id = 8;
    for (const char* code :
         {"en-7", "EN-8", "EO-1", "еж-2", "жж-1", "zz-1", "9-1", "8я", "Q-W1", "qw-2", "AZ-1",
          "ке-1", "кё-2", "кж-3", "RS--1", "RS-2", "T-ё5", "U-:1"})
        callImport("SP_IMPORT_PRODUCT_1", {"", QString::number(id++), QString::fromUtf8(code), "",
                                           "", "", "", "", "", "", "", "", ""});
    exec("insert into products (id_product, name) values (30, ' 77-1')"); // a blank first
    exec("insert into products (id_product, name) values (31, '77-2')");
    exec("insert into products (id_product, name) values (32, '78-1')");
    // Read without signs and in capitals this short code is S3A, which the keys S3A and S3 must
    // both find.
    exec("update products set shortcode = 's-3/a' where id_product = 3");
    const struct {
        const char* prefix;
        QStringList names;
        // Where the list's read starts: the key's characters before the first separator of
        // one of its codes, in small letters; empty: at the first row.
        const char* from;
        // Rows that leave this out search NAME. In the "from" values, S1 gives "s1", as that code
        // has no separator, while S3 gives only "s", as s-3/a has one after its first letter.
        const char* field = "NAME";
    } cases[] = {{"S3A", {"cd-200"}, "s", "SHORTCODE"},
                 {"S3", {"cd-200"}, "s", "SHORTCODE"},
                 {"S1", {"AB-100"}, "s1", "SHORTCODE"},
                 {"AB1", {"AB-100"}, "ab"},
                 {"AB", {"-ab/7", "AB-050", "AB-100"}, ""}, // a separator first
                 {"AB0", {"AB-050"}, "ab"},
                 {"CD200", {"cd-200"}, "cd"},
                 {"EN", {"en-7", "EN-8"}, "en"},
                 {"ЕЖ12345678", {"Ёж/(1) 2.3,4:5;6_7\\8"}, "е"}, // Ё sorts after Е's words
                 {"ЕЖ", {"еж-2", "Ёж/(1) 2.3,4:5;6_7\\8"}, "е"},
                 {"ЖЖ", {"жж-1"}, "жж"},
                 {"ZZ", {"zz-1"}, "zz"},
                 {"91", {"9-1"}, "9"},
                 {"8Я", {"8я"}, "8я"},
                 {"77", {" 77-1", "77-2"}, ""}, // a blank first
                 {"78", {"78-1"}, "78"},
                 {"QW", {"Q-W1", "qw-2"}, "q"},
                 {"AZ", {"AZ-1"}, "az"},
                 {"КЕ", {"ке-1", "кё-2"}, "ке"},
                 {"RS1", {"RS--1"}, "rs"}, // separators after a beginning
                 {"RS2", {"RS-2"}, "rs"},
                 {"TЕ5", {"T-ё5"}, "t"},
                 {"U1", {"U-:1"}, "u"},
                 {"AB-", {}, "ab"}}; // the value is given without separators
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        ProductQuery query;
        // The start depends on the stored codes, not on the key alone, hence the transaction. AB
        // gives an empty start because -ab/7 begins with a separator, while the longer AB0 no
        // longer covers that code and gives "ab".
        query.typeAhead = codePrefix(tx(), c.field, QString::fromUtf8(c.prefix));
        // The key is passed on as typed. AB- keeps its hyphen and so finds nothing, because the
        // codes are compared without theirs.
        EXPECT_EQ(query.typeAhead->value, QString::fromUtf8(c.prefix));
        EXPECT_TRUE(query.typeAhead->code);
        EXPECT_EQ(query.typeAhead->from, QString::fromUtf8(c.from));
        query.orderBy = "NAME";
        // The same query object must go to both calls: the SQL text and the values bound to it are
        // derived from the same fields.
        Statement list(tx(), productQuerySql(query));
        bindProductQuery(list, query);
        list.execute();
        QStringList names;
        while (list.fetch())
            names << list.value("NAME").toString();
        EXPECT_EQ(names, c.names);
        // The limit of 100 is above the length of each expected list, so the count has to equal
        // the number of rows fetched.
        EXPECT_EQ(countProducts(tx(), query, 100), c.names.size());
    }
}

// A search's hits are listed in the order found, each once as often as given, ids of any
// width and any number of them; an id that is not in the catalogue is left out.
TEST_F(CatalogueQueryTest, SearchHitsAreListedInTheirOrder) {
    // Known products stand at both ends of the 6000 unknown ids, so the last pair is found only if
    // the whole list is read. The expected order 3, 1, 5, 2 differs from both the id order and the
    // name order.
    std::vector<int> many{3, 1};
    for (int id = 100000; id < 106000; ++id) // more text than one part of the block reads
        many.push_back(id);
    many.insert(many.end(), {5, 2});
    const struct {
        std::vector<int> ids;
        QStringList names;
    } cases[] = {{{2}, {"AB-050"}},
                 {{4, 1, 3}, {"EF-300", "AB-100", "cd-200"}},
                 {{999, 5, 12345}, {"GH-400"}},
                 {{}, {}},
                 {many, {"cd-200", "AB-100", "GH-400", "AB-050"}}};
    // Read once and handed to each query, which needs the product table's column names to build
    // its SQL for search hits.
    const QStringList columns = productTableColumns(tx());
    ASSERT_TRUE(columns.contains("NAME"));
    for (const auto& c : cases) {
        SearchHits found;
        found.ids = c.ids;
        // The count is a separate field and has to be set along with the ids; the check of
        // countProducts below relies on it.
        found.count = std::int64_t(c.ids.size());
        ProductQuery query;
        query.searchHits = ProductQuery::Hits{std::make_shared<const SearchHits>(found), columns};
        Statement list(tx(), productQuerySql(query));
        bindProductQuery(list, query);
        list.execute();
        QStringList names;
        while (list.fetch()) {
            names << list.value("NAME").toString();
            // Product 3 has a unit without a row and a group with a discount, so it shows a null
            // and a real value from the two joins at once.
            if (list.value("ID_PRODUCT").toInt() == 3) { // the joins' columns, as the list's
                EXPECT_EQ(asText(list.value("UNITNAME")), Null);
                EXPECT_EQ(asText(list.value("DISCOUNT")), "5");
                EXPECT_EQ(asText(list.value("SHORTCODE")), "S3");
            }
        }
        EXPECT_EQ(names, c.names) << c.ids.size() << " ids";
        // For search hits the count is that of the ids given, cut at the limit, and not that of
        // the rows listed. The ids 999, 5 and 12345 count as 3 although only GH-400 is fetched;
        // the long list of 6004 also gives 3.
        EXPECT_EQ(countProducts(tx(), query, 3), std::min<std::int64_t>(3, found.count));
    }
}

TEST_F(CatalogueQueryTest, ListsUseTheirIndexes) {
    const QString typeAhead =
        BaseProductSelect + "and (upper(p.%1) starting with ?)  order by p.name";
    QString firstRowsByCode = BaseProductSelect + " order by p.name";
    firstRowsByCode.insert(6, " first 40 ");
    struct Case {
        QString sql;
        QString index;
    };
    // The index text is looked for anywhere in the plan. The comma or bracket after
    // IX_PRODUCTS_NAME keeps longer names such as IX_PRODUCTS_NAME_UPPER from matching. ORDER
    // before an index means the rows are read in its order without a sort, so the first 40 come
    // without reading the whole table.
    std::vector<Case> cases{
        {typeAhead.arg("NAME"), "IX_PRODUCTS_NAME_UPPER"},
        {typeAhead.arg("SHORTCODE"), "IX_PRODUCTS_SHORTCODE_UPPER"},
        {typeAhead.arg("FULLNAME"), "IX_PRODUCTS_FULLNAME_UPPER"},
        {BaseProductSelect + "and upper(p.name) starting with upper(?)", "IX_PRODUCTS_NAME_UPPER"},
        {firstRowsByCode, "ORDER IX_PRODUCTS_NAME,"},
        {BaseProductSelect + " and (p.id_group = 2) order by p.name", "IX_PRODUCTS_GROUP"},
        {BaseProductSelect + "and p.name starting with ?", "INDEX (IX_PRODUCTS_NAME)"},
        {"select s.name as storename, pc.rest\nfrom stores s, product_cards pc\n"
         "where s.id_store=pc.id_store\nand pc.id_product=?ID_PRODUCT\norder by s.name",
         "PK_PRODUCT_CARDS"},
        {"select id_product from products where id_analog = ?", "IX_PRODUCTS_ANALOG"},
        {"select id_product2 from product_analogs where id_product = ?", "PK_PRODUCT_ANALOGS"},
        {"select p.*, u.name as UnitName, g.discount\nfrom products p left join units u on "
         "u.id_unit=p.id_unit\nleft join groups g on p.id_group=g.id_group\nwhere "
         "p.flag_action=:FLAG_ACTION\norder by p.name",
         "IX_PRODUCTS_FLAG_ACTION"},
    };
    // The whole catalogue's first rows after a click on a column's title, in either direction,
    // as the list asks for them: in the order a Russian reader expects, Ё beside Е.
    for (const char* column : {"NAME", "SHORTCODE", "FULLNAME", "DESCRIPTION", "RAZMER"})
        for (const bool descending : {false, true}) {
            // Five columns in two directions add ten cases. A Firebird index is read in one
            // direction only, so each column needs two: NAME expects IX_PRODUCTS_NAME_ORDER for
            // ascending and IX_PRODUCTS_NAME_DESC for descending.
            ProductQuery titleClick;
            titleClick.orderBy = QString::fromLatin1(column);
            titleClick.orderDescending = descending;
            titleClick.first = 40;
            cases.push_back(
                {productQuerySql(titleClick), QStringLiteral("ORDER IX_PRODUCTS_%1_%2,")
                                                  .arg(column, descending ? "DESC" : "ORDER")});
        }
    for (const auto& c : cases) {
        // Preparing is enough to get the plan; nothing is executed, and the placeholders stay
        // unbound.
        Statement statement(tx(), c.sql);
        EXPECT_TRUE(statement.plan().contains(c.index)) << c.sql.toStdString() << "\n"
                                                        << statement.plan().toStdString();
    }
}

TEST_F(CatalogueQueryTest, SearchKeyHoldsEachColumnWithoutSigns) {
    callImport("SP_IMPORT_PRODUCT_1", {"", "20", "ab/12-3", "x.y (z)", "фильтр масл.",
                                       "d_e: f;g,h\\i", "", "", "", "", "", "", ""});
    // The key is made of name, short code, full name and description, in this order, each in
    // capitals without signs or blanks and with a line break between them.
    EXPECT_EQ(scalar("select searchs from products where id_product = 20"),
              "AB123\nXYZ\nФИЛЬТРМАСЛ\nDEFGHI");
    // A fragment never runs from one column's key into the next one's.
    const struct {
        const char* key;
        QStringList found;
    } cases[] = {{"AB12", {"20"}}, {"XYZ", {"20"}}, {"ФИЛЬТРМ", {"20"}}, {"EFGHI", {"20"}},
                 {"3XY", {}},      {"ZФИ", {}},     {"СЛDE", {}},        {"AB", {"1", "2", "20"}}};
    for (const auto& c : cases) {
        QStringList ids = column(KeySelect, {"%" + QString::fromUtf8(c.key) + "%"});
        // The select has no order of its own, so the ids are sorted, as text, before they are
        // compared.
        ids.sort();
        EXPECT_EQ(ids, c.found) << c.key;
    }
}

// A reader types Е for Ё: the key holds Е wherever the catalogue's text has Ё or ё, and the
// text itself stays as it is.
TEST_F(CatalogueQueryTest, SearchKeyReadsYoAsYe) {
    callImport("SP_IMPORT_PRODUCT_1",
               {"", "21", "ёрш-1", "", "Ёмкость 5 л", "", "", "", "", "", "", "", ""});
    // Empty columns keep their place: the three line breaks are there although the short code and
    // the description are empty.
    EXPECT_EQ(scalar("select searchs from products where id_product = 21"),
              QString::fromUtf8("ЕРШ1\n\nЕМКОСТЬ5Л\n"));
    EXPECT_EQ(scalar("select fullname from products where id_product = 21"),
              QString::fromUtf8("Ёмкость 5 л"));
    for (const char* key : {"ЕМКОСТЬ", "ЕРШ"})
        EXPECT_EQ(column(KeySelect, {"%" + QString::fromUtf8(key) + "%"}), QStringList{"21"})
            << key;
}

TEST_F(CatalogueQueryTest, SearchKeyFollowsEveryWriter) {
    exec("update products set fullname = 'Новое имя', description = null where id_product = 1");
    // A null description counts as an empty part. Joined in as it is, it would turn the whole key
    // into null.
    EXPECT_EQ(scalar("select searchs from products where id_product = 1"), "AB100\nS1\nНОВОЕИМЯ\n");
    callImport("SP_IMPORT_PRODUCT_1", {"U", "1", "AB-101", "", "", "", "", "", "", "", "", "", ""});
    // The import has emptied the short code and the full name too, and the key follows: only the
    // code and the three line breaks remain.
    EXPECT_EQ(scalar("select searchs from products where id_product = 1"), "AB101\n\n\n");
    // Four runs of 30, 25, 40 and 90 letters, cut apart again at 0, 30, 55 and 95. With three line
    // breaks the key has 188 characters and must be stored without loss; a different letter in
    // each run shows which part went wrong.
    const QString widest =
        QString(30, u'A') + QString(25, u'B') + QString(40, u'C') + QString(90, u'D');
    callImport("SP_IMPORT_PRODUCT_1",
               {"", "21", widest.mid(0, 30), widest.mid(30, 25), widest.mid(55, 40),
                widest.mid(95, 90), "", "", "", "", "", "", ""});
    EXPECT_EQ(
        scalar("select searchs from products where id_product = 21"),
        QStringList({widest.mid(0, 30), widest.mid(30, 25), widest.mid(55, 40), widest.mid(95, 90)})
            .join(u'\n'));
}

// Every statement the program issues against the catalogue, as it issues it.
TEST_F(CatalogueQueryTest, ProgramStatementsRun) {
    // The cases run one after another in one transaction, so their order matters. Version 3.0.7
    // and the single group with a discount are read before later entries change them, and the
    // discount of group 2 is set after the statement that clears all discounts.
    const struct {
        QString sql;
        std::vector<DbValue> params;
        QString firstValue; // first column of the first row; empty when not checked
    } cases[] = {
        {"select id_group, id_parent, name\nfrom groups\norder by id_parent, name", {}, "0"},
        {BaseProductSelect + " order by p.name", {}, "2"},
        {"select p.*, u.name as unitname\nfrom products p left join units u on "
         "p.id_unit=u.id_unit\n"
         " WHERE \nP.ID_PRODUCT = :OLD_ID_PRODUCT",
         {4},
         "4"},
        {"select *\nfrom main_info", {}, "1"},
        {"select *\nfrom customer", {}, "1"},
        {"select r.*\nfrom requests r", {}, ""},
        {"select *\nfrom products", {}, ""},
        {"select p.*, u.name as UnitName, g.discount\nfrom products p left join units u on "
         "u.id_unit=p.id_unit\nleft join groups g on p.id_group=g.id_group\nwhere "
         "p.flag_action=:FLAG_ACTION\norder by p.name",
         {1},
         "2"},
        {"select s.name as storename, pc.rest\nfrom stores s, product_cards pc\n"
         "where s.id_store=pc.id_store\nand pc.id_product=?ID_PRODUCT\norder by s.name",
         {2},
         "Склад А"},
        {"select first 1 code from customer", {}, Null},
        {"select count(id_group) from groups where discount>0.01", {}, "1"},
        {"select vmajor||'.'||vminor||'.'||vbuild from updater$program_version", {}, "3.0.7"},
        {"select vmajor,vminor,vbuild from updater$program_version", {}, "3"},
        {"update main_info set NAME=?, RATE=?, DATE_PRICE=?, DATE_CARD=?, FLAG_EXPORT_EXCEL=?, "
         "FLAG_SHOW_ALL_QTY=? where ID_MAIN_INFO=?",
         {"ООО Поставщик", "41.25", "15.03.2024", "2024-03-16", "0", "1", 1},
         ""},
        {"update customer set NAME=?, CODE=?, DISCOUNT=? where ID_CUSTOMER=?",
         {"Покупатель", " 123 ", "3", 1},
         ""},
        {"update products set flag_picture=0 where flag_picture=1", {}, ""},
        {"update products set price_retail=0", {}, ""},
        {"delete from product_analogs", {}, ""},
        {"delete from product_cards", {}, ""},
        {"update customer set discount=0", {}, ""},
        {"update groups set discount=0 where discount<>0", {}, ""},
        {"update groups set discount=:DISCOUNT where id_group=:ID_GROUP", {"7.5", "2"}, ""},
        {"UPDATE UPDATER$PROGRAM_VERSION SET VMAJOR=3,VMINOR=0,VBUILD=8 WHERE VMAJOR=3 AND "
         "VMINOR=0 AND VBUILD=7",
         {},
         ""},
        {"update rdb$procedures set rdb$procedure_source = null", {}, ""},
    };
    for (const auto& c : cases) {
        // Statements that return no row go through scalar() as well and give an empty string. For
        // them the check is that they run at all, since an error is thrown as an exception and
        // fails the test.
        const QString first = scalar(c.sql, c.params);
        if (!c.firstValue.isEmpty()) {
            EXPECT_EQ(first, c.firstValue) << c.sql.toStdString();
        }
    }
    // The two dates were passed in different forms, 15.03.2024 and 2024-03-16. Both must be
    // understood and come back in the same form.
    EXPECT_EQ(rows("select rate, date_price, date_card, flag_show_all_qty from main_info"),
              (Rows{{"41.25", "15.03.2024", "16.03.2024", "1"}}));
    // The update names the old version in its condition, so it changes the row only if that still
    // held 3.0.7.
    EXPECT_EQ(scalar("select vmajor||'.'||vminor||'.'||vbuild from updater$program_version"),
              "3.0.8");
    EXPECT_EQ(scalar("select discount from groups where id_group = 2"), "7.5");
}

} // namespace
} // namespace vendra::db::test
