/*
 * Sends key events to the product search and checks the rows, the SQL, the focus and the status
 * text that come of them. Two routes are driven: a search box, where Enter looks the text up in
 * the word index over the whole catalogue, and typing straight into the grid, where keys gather in
 * a small edit and a pause on Timer2 narrows the current list by prefix. Tests that add rows for
 * the box call indexSearch() before they search; the grid's route finds new rows without it. The
 * fixtures share one data module, so dm->qryProducts shows the outcome of either route. WordSearch
 * repeats the box's route in the real main window.
 */
#include "db/ProductQuery.h"
#include "db/Statement.h"
#include "productlist_fixture.h"
#include "ui/grid/DatasetTableModel.h"
#include "ui/shell/MainWindowParts.h"
#include "windows_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTest>

using namespace vendra;
using test::CatalogueFixture;

namespace {

// Types text into a widget one key at a time; non-ASCII characters go as key events with
// their text.
void typeText(QWidget* widget, const QString& text) {
    // The key code is Qt::Key_unknown for each character, so the receiver has to act on the
    // event's text. The loop goes by UTF-16 units: a letter such as "ф" is one event.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

using WholeCatalogueSearch = CatalogueFixture;

// Another form of the word finds it: the search reads words by their stems.
TEST_F(WholeCatalogueSearch, EnterFindsAWordInAnotherFormFromASubgroup) {
    selectGroup(1);
    edSearch.setFocus();
    typeText(&edSearch, "фильтра");
    QTest::keyClick(&edSearch, Qt::Key_Return);
    // The search began in group 1, yet the node of group 0 is now current: the box looks through
    // the whole catalogue and moves the tree to match.
    EXPECT_EQ(DBTree1.currentIndex(), catalogue->list.groups().indexOfGroup(0));
    EXPECT_EQ(names(), QStringList({"Фильтр-77"}));
    EXPECT_FALSE(dm->qryProducts.selectSql().contains("ИЛЬТР")); // the hits are parameters
    EXPECT_TRUE(dm->qryProducts.selectSql().startsWith("EXECUTE BLOCK (HIT_IDS"));
    // The wait window came up once and is hidden again by the time the key handler returns.
    EXPECT_EQ(wait.shown, 1);
    EXPECT_FALSE(wait.visible);
    EXPECT_EQ(window.focusWidget(), &grProduct);
    EXPECT_TRUE(Timer1.isActive());
    EXPECT_EQ(edSearch.text(), "фильтра"); // the box keeps its text
}

// Е and Ё find each other, whichever the catalogue or the reader wrote.
TEST_F(WholeCatalogueSearch, YeAndYoFindEachOther) {
    exec("insert into products (id_product, name, fullname, id_group) values "
         "(301, 'E-1', 'Ёмкость 5 л', 3)");
    exec("insert into products (id_product, name, fullname, id_group) values "
         "(302, 'E-2', 'ёрш малый', 3)");
    exec("insert into products (id_product, name, fullname, id_group) values "
         "(303, 'E-3', 'Емкость 9 л', 3)");
    // Has to follow the inserts and come before the first search, so that the box can find the new
    // rows.
    indexSearch();
    const struct {
        const char* typed;
        QStringList found;
    } cases[] = {{"емкость", {"E-1", "E-3"}},
                 {"ЁМКОСТЬ", {"E-1", "E-3"}},
                 {"ерш", {"E-2"}},
                 {"ёрш", {"E-2"}}};
    for (const auto& c : cases) {
        edSearch.setText(QString::fromUtf8(c.typed));
        // Calls the handler directly; no focus or key event is needed to run the search.
        catalogue->search.edSearchKeyDown(Qt::Key_Return);
        QStringList found = names();
        // Sorted because the order of the hits is not what this test checks: "E-1" and "E-3" may
        // come either way round.
        found.sort();
        EXPECT_EQ(found, c.found) << c.typed;
    }
}

TEST_F(WholeCatalogueSearch, SeparatorsInTheTypedTextAreIgnored) {
    // Without brackets, spaces, dash and dot this reads 0441234567. The product found has no such
    // digits in its name, so the match comes from other data of the product.
    edSearch.setText("(044) 123-45.67");
    catalogue->search.edSearchKeyDown(Qt::Key_Return);
    EXPECT_EQ(names(), QStringList({"Фильтр-77"}));
}

TEST_F(WholeCatalogueSearch, NoHitLeavesAnEmptyGridAndTheFocusInTheBox) {
    edSearch.setFocus();
    edSearch.setText("%");
    QTest::keyClick(&edSearch, Qt::Key_Return);
    // The query is open with no rows, which tells a search that found nothing from one that was
    // not made.
    EXPECT_TRUE(dm->qryProducts.isOpen());
    EXPECT_TRUE(names().isEmpty()); // "%" is no wildcard
    EXPECT_EQ(window.focusWidget(), &edSearch);
    // The empty grid says why it is empty; a hit takes the hint away.
    auto* hint = grProduct.viewport()->findChild<QLabel*>("lbEmptyHint");
    // findChild() goes by the object name and gives null if the label is renamed, so the test
    // stops here before the pointer is used.
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), QString::fromUtf8("ничего не найдено"));
    edSearch.setText(QString::fromUtf8("фильтр"));
    QTest::keyClick(&edSearch, Qt::Key_Return);
    EXPECT_EQ(names(), QStringList({"Фильтр-77"}));
    EXPECT_FALSE(hint->isVisible());
}

TEST_F(WholeCatalogueSearch, EscEmptiesTheBoxAndEnterOnAnEmptyBoxDoesNothing) {
    // The SQL text serves as the sign of a search: if it is the same afterwards and the wait
    // window was not shown, Enter left the list alone.
    const QString before = dm->qryProducts.selectSql();
    QTest::keyClick(&edSearch, Qt::Key_Return);
    EXPECT_EQ(dm->qryProducts.selectSql(), before);
    EXPECT_EQ(wait.shown, 0);
    edSearch.setText("abc");
    QTest::keyClick(&edSearch, Qt::Key_Escape);
    EXPECT_TRUE(edSearch.text().isEmpty());
}

// Starts each test with the focus on the grid of an active window, because the tick of Timer2 does
// nothing while the focus is elsewhere.
class TypeAhead : public CatalogueFixture {
protected:
    void SetUp() override {
        CatalogueFixture::SetUp();
        grProduct.setFocus();
        // setFocus() in an inactive window only notes which widget is to have the focus;
        // activating the window makes the grid the application's focus widget.
        QApplication::setActiveWindow(&window);
    }
    // The pending search after the pause, as Timer2's tick runs it.
    void pause() {
        // A key must have been typed first, or Timer2 is not running and this fails. The tick is
        // called by hand to save waiting 700 ms. As the timer has not fired by itself, its being
        // inactive afterwards shows that Timer2Timer() stops it.
        ASSERT_TRUE(Timer2.isActive());
        ASSERT_EQ(Timer2.interval(), 700);
        ASSERT_TRUE(Timer2.isSingleShot());
        catalogue->search.Timer2Timer();
        EXPECT_FALSE(Timer2.isActive());
    }
};

TEST_F(TypeAhead, OneCharacterShowsTheEditButNeverQueries) {
    const QString before = dm->qryProducts.selectSql();
    QTest::keyClick(&grProduct, Qt::Key_A);
    EXPECT_TRUE(edSearchgrProduct.isVisible());
    EXPECT_EQ(edSearchgrProduct.text(), "a");
    EXPECT_EQ(edSearchgrProduct.width(), grProduct.columnWidth(0));
    EXPECT_TRUE(Timer1.isActive());
    // Even one character starts the timer, since pause() insists that it runs; it is the tick that
    // declines to query for so short a text.
    pause();
    EXPECT_EQ(dm->qryProducts.selectSql(), before);
}

TEST_F(TypeAhead, TwoLettersNarrowTheWholeCatalogueInAnyCase) {
    QTest::keyClicks(&grProduct, "ab");
    pause();
    EXPECT_EQ(names(), QStringList({"AB/12-3", "ABCDEF1", "abcxyz"}));
    EXPECT_EQ(dm->qryProducts.recNo(), 0);
    // Checked before it is dereferenced below: typeAhead() is empty while the list is not
    // narrowed.
    ASSERT_TRUE(catalogue->list.presenter().typeAhead());
    EXPECT_EQ(catalogue->list.presenter().typeAhead()->field, "NAME");
    EXPECT_EQ(catalogue->list.presenter().typeAhead()->value, "AB");
    EXPECT_TRUE(catalogue->list.presenter().typeAhead()->code); // "Код" is read as a code
    // The code's key is the first of the search column's.
    EXPECT_TRUE(
        dm->qryProducts.selectSql().contains(" and (p.searchs starting with :SEARCH_PREFIX) "));
    EXPECT_FALSE(dm->qryProducts.selectSql().contains("first 40")); // the limit is lifted
    EXPECT_TRUE(edSearchgrProduct.isVisible());                     // still showing its text
}

// On a code column the list narrows to the whole text typed so far.
TEST_F(TypeAhead, LongerTextNarrowsToTheWholeCodeAndMovesToIt) {
    QTest::keyClicks(&grProduct, "abcxy");
    pause();
    ASSERT_TRUE(catalogue->list.presenter().typeAhead());
    EXPECT_EQ(catalogue->list.presenter().typeAhead()->value, "ABCXY");
    // "ABCDEF1" shares the first three letters, so a list narrowed by "AB" or "ABC" would still
    // hold it; one row shows that all five letters were used.
    EXPECT_EQ(names(), QStringList({"abcxyz"}));
    EXPECT_EQ(currentName(), "abcxyz");
    EXPECT_TRUE(messages.shown.empty());
}

// The box stands beside the code it found, on the found row's line, never over the code;
// also where the found row is the last one in view.
TEST_F(TypeAhead, TheBoxStandsBesideTheFoundCode) {
    const struct {
        const char* typed;
        int rows; // the grid's height in rows: the found row last in view
    } cases[] = {{"abcxy", 0}, {"MOTOR2", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The height is made of the header, the wanted number of rows and the frame twice, for top
        // and bottom. A case with 0 rows keeps the height the grid already has.
        if (c.rows > 0)
            grProduct.setFixedHeight(grProduct.horizontalHeader()->height() +
                                     grProduct.rowHeight(0) * c.rows + 2 * grProduct.frameWidth());
        QTest::keyClicks(&grProduct, c.typed);
        pause();
        // "abcxy" is only the beginning of the code it finds, "abcxyz", while "MOTOR2" is typed in
        // full.
        ASSERT_EQ(currentName(), QString::fromUtf8(c.typed).startsWith("abc") ? "abcxyz" : c.typed);
        // logicalIndex(0) is the column shown leftmost, which need not be the model's column 0
        // once columns have been moved.
        const QRect code = grProduct.visualRect(grProduct.currentIndex().siblingAtColumn(
            grProduct.horizontalHeader()->logicalIndex(0)));
        ASSERT_TRUE(grProduct.viewport()->rect().contains(code));
        // visualRect() answers in the viewport's coordinates, so the rectangle is shifted by the
        // viewport's place in the grid before it is compared with the geometry of the box.
        const QRect codeInGrid = code.translated(grProduct.viewport()->pos());
        const QRect box = edSearchgrProduct.geometry();
        EXPECT_TRUE(edSearchgrProduct.isVisible());
        EXPECT_FALSE(box.intersects(codeInGrid));
        // The box need not match the row's edges; it is enough that the row's middle lies between
        // its top and bottom.
        EXPECT_LE(box.top(), codeInGrid.center().y());
        EXPECT_GE(box.bottom(), codeInGrid.center().y());
        EXPECT_GE(box.left(), codeInGrid.right());
        // Typed keys are added to the text already in the box, so what this case left has to go
        // before the next one is typed.
        QTest::keyClick(&grProduct, Qt::Key_Escape);
        catalogue->search.HideGridSearch();
    }
}

// The box goes with the warning, so the Escape that closes the warning leaves nothing over a row.
TEST_F(TypeAhead, LongerTextWithoutAMatchWarnsHidesTheBoxAndKeepsTheNarrowedList) {
    QTest::keyClicks(&grProduct, "abcde");
    pause();
    EXPECT_EQ(names(), QStringList({"ABCDEF1"}));
    // Added to the "abcde" still in the box, which makes "abcdex". No code starts so, and the list
    // found for "abcde" stays.
    QTest::keyClicks(&grProduct, "x");
    pause();
    ASSERT_EQ(messages.shown.size(), 1u);
    // The message quotes the text as it was typed, not the upper-cased value used for searching.
    EXPECT_EQ(messages.shown[0].second, "Позиция, начинающаяся на 'abcdex' не найдена!");
    EXPECT_EQ(names(), QStringList({"ABCDEF1"}));
    EXPECT_FALSE(edSearchgrProduct.isVisible());
    EXPECT_TRUE(edSearchgrProduct.text().isEmpty());
}

TEST_F(TypeAhead, CyrillicLettersAreUpperCasedAndTheGroupIsKept) {
    selectGroup(2);
    // The focus is put on the grid again after the group is chosen, as the tick needs it there.
    grProduct.setFocus();
    typeText(&grProduct, "фи");
    pause();
    EXPECT_EQ(names(), QStringList({"Фильтр-77"}));
    // Type-ahead narrows within the chosen group, unlike the search box, which moves to group 0.
    EXPECT_EQ(dm->productsQuery().groupId, 2);
}

TEST_F(TypeAhead, BackspaceAndPaste) {
    // With nothing typed yet, Backspace leaves the text empty.
    QTest::keyClick(&grProduct, Qt::Key_Backspace);
    EXPECT_EQ(edSearchgrProduct.text(), "");
    QTest::keyClicks(&grProduct, "abc");
    QTest::keyClick(&grProduct, Qt::Key_Backspace);
    EXPECT_EQ(edSearchgrProduct.text(), "ab");
    QApplication::clipboard()->setText("MOT");
    QTest::keyClick(&grProduct, Qt::Key_V, Qt::ControlModifier);
    // The paste replaces the "ab" left by the Backspace; added to it, the text would be "abMOT".
    EXPECT_EQ(edSearchgrProduct.text(), "MOT");
    pause();
    EXPECT_EQ(names(), QStringList({"MOTOR1", "MOTOR2"}));
}

TEST_F(TypeAhead, AnArrowKeyHidesTheEditButKeepsTheListUntilANodeIsPicked) {
    QTest::keyClicks(&grProduct, "mo");
    pause();
    QTest::keyClick(&grProduct, Qt::Key_Down);
    EXPECT_EQ(currentName(), "MOTOR2");
    EXPECT_FALSE(edSearchgrProduct.isVisible());
    EXPECT_TRUE(edSearchgrProduct.text().isEmpty());
    EXPECT_EQ(names(), QStringList({"MOTOR1", "MOTOR2"}));
    // Two moves make the second one a real change of node whatever was current before. Reading
    // group 0 again drops the type-ahead condition, and the list is back to 40 rows.
    selectGroup(3);
    selectGroup(0);
    EXPECT_EQ(names().size(), 40);
    EXPECT_FALSE(catalogue->list.presenter().typeAhead());
}

TEST_F(TypeAhead, EnterSearchesAtOnceAndItsCharacterIsNotTyped) {
    QTest::keyClicks(&grProduct, "mo");
    QTest::keyClick(&grProduct, Qt::Key_Return);
    // Enter stops the pending timer as it searches, so the same text is not searched again when
    // the pause would have ended. This is also why pause() is not called here.
    EXPECT_FALSE(Timer2.isActive());
    EXPECT_EQ(names(), QStringList({"MOTOR1", "MOTOR2"}));
    EXPECT_FALSE(edSearchgrProduct.isVisible());
    EXPECT_TRUE(edSearchgrProduct.text().isEmpty());
    // Return carries a character of its own. If that had been added to the text, the box would now
    // hold more than "x".
    QTest::keyClicks(&grProduct, "x");
    EXPECT_EQ(edSearchgrProduct.text(), "x");
    QTest::keyClick(&grProduct, Qt::Key_Escape);
    EXPECT_FALSE(edSearchgrProduct.isVisible());
}

TEST_F(TypeAhead, FirstColumnOutsideTheProductsTableSearchesNothing) {
    auto* header = grProduct.horizontalHeader();
    // Looks the place up anew on each call, because moving a section changes the visual positions
    // of others.
    auto visual = [&](const char* field) {
        return header->visualIndex(catalogue->list.products().columnOfField(field));
    };
    // Remembered so that the column can be put back once the first half of the test is done.
    const int unitPlace = visual("UNITNAME");
    header->moveSection(unitPlace, 0);
    const QString before = dm->qryProducts.selectSql();
    typeText(&grProduct, "шт");
    pause();
    EXPECT_EQ(dm->qryProducts.selectSql(), before);
    ASSERT_EQ(messages.shown.size(), 1u);
    // The warning names the column by its title in the grid, not by its field name.
    EXPECT_TRUE(messages.shown[0].second.contains("Ед. изм."));
    header->moveSection(0, unitPlace);
    header->moveSection(visual("SHORTCODE"), 0); // SHORTCODE first: a products column
    // Clears the "шт" left from the first half; otherwise "b2" would be added to it.
    QTest::keyClick(&grProduct, Qt::Key_Escape);
    QTest::keyClicks(&grProduct, "b2");
    pause();
    // The name "MOTOR1" does not begin with "b2", so the prefix was matched against SHORTCODE, the
    // column now shown first.
    EXPECT_EQ(names(), QStringList({"MOTOR1"}));
}

TEST_F(TypeAhead, WithoutFocusOnTheGridTheTickDoesNothing) {
    QTest::keyClicks(&grProduct, "mo");
    edSearch.setFocus();
    const QString before = dm->qryProducts.selectSql();
    // Moving the focus away does not stop the timer, as pause() confirms; the tick itself looks at
    // the focus and leaves the query alone.
    pause();
    EXPECT_EQ(dm->qryProducts.selectSql(), before);
}

TEST_F(TypeAhead, OnACodeColumnSeparatorsAndCaseAreIgnored) {
    exec("insert into products (id_product, name, id_group) values (501, 'BR-000013', 3)");
    exec("insert into products (id_product, name, id_group) values (502, 'BR-000014', 3)");
    // Typed text and code are compared without separators or case: "BR 00001" becomes BR00001,
    // which begins both BR000013 and BR000014, while "br000013" fits just the first.
    const struct {
        const char* typed;
        QStringList names;
    } cases[] = {{"br000013", {"BR-000013"}},
                 {"BR 00001", {"BR-000013", "BR-000014"}},
                 {"b-r", {"BR-000013", "BR-000014"}}};
    for (const auto& c : cases) {
        QTest::keyClick(&grProduct, Qt::Key_Escape);
        grProduct.setFocus();
        QTest::keyClicks(&grProduct, c.typed);
        pause();
        EXPECT_EQ(names(), c.names) << c.typed;
        EXPECT_EQ(currentName(), c.names.front()) << c.typed;
        // The grid's current row and the dataset's current record are kept separately and have to
        // agree after the list is narrowed.
        EXPECT_EQ(grProduct.currentIndex().row(), dm->qryProducts.recNo()) << c.typed;
    }
    EXPECT_TRUE(messages.shown.empty());
}

// The pause after the last key is ProgramSettings/TypeAheadPause (milliseconds); a value that
// is no such number leaves the usual 700.
TEST_F(TypeAhead, ThePauseIsTheConfiguredOne) {
    // The setting's name is read in any case and with spaces around "=". Zero is a valid pause,
    // whereas a negative number, one as large as 99999, a word or a missing line gives 700.
    const struct {
        const char* line;
        int pause;
    } cases[] = {{"TypeAheadPause=250", 250},   {"typeaheadpause = 0", 0},
                 {"TypeAheadPause=abc", 700},   {"TypeAheadPause=-5", 700},
                 {"TypeAheadPause=99999", 700}, {"", 700}};
    for (const auto& c : cases) {
        // The catalogue is built on *dm, so it goes before startDataModule() sets the module up
        // again. The file is written and closed in between, for the new module and catalogue to
        // take the setting from.
        catalogue.reset();
        QFile ini(program.configFileName);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(QByteArray("[ProgramSettings]\r\n") + c.line + "\r\n");
        ini.close();
        startDataModule();
        dm->setDiscountView(this);
        catalogue = std::make_unique<ui::Catalogue>(w, *dm);
        EXPECT_EQ(Timer2.interval(), c.pause) << c.line;
    }
    // No pause: the list narrows as soon as the events of the keys have run.
    catalogue->installProductsBeforeScroll();
    catalogue->list.fillTree();
    grProduct.setFocus();
    QTest::keyClicks(&grProduct, "mo");
    QTRY_COMPARE(names(), QStringList({"MOTOR1", "MOTOR2"}));
}

namespace {

// A catalogue with a product for each kind of query, searched in the main window.
class WordSearch : public test::WindowsFixture {
protected:
    // Order matters: the rows go in first, then the index is built over them, and the window opens
    // last. NAME holds the code and FULLNAME the wording, so the lists of names compared in these
    // tests are lists of codes.
    void SetUp() override {
        test::WindowsFixture::SetUp();
        const struct {
            int id;
            const char* code;
            const char* name;
        } products[] = {
            {401, "OC-078575", "Фильтр воздушный"},  {402, "TS-100", "Термостат двигателя"},
            {403, "MM-540", "Масло моторное 5W-40"}, {404, "KT-200", "Колодки тормозные передние"},
            {405, "ZH-300", "Жидкость охлаждающая"}, {406, "BR-000013", "Ремень приводной"},
            {407, "MM-541", "Моторное масло 10W-40"}};
        for (const auto& p : products)
            exec(QStringLiteral("insert into products (id_product, name, fullname, id_group) "
                                "values (%1, '%2', '%3', 3)")
                     .arg(p.id)
                     .arg(QString::fromUtf8(p.code), QString::fromUtf8(p.name)));
        indexSearch();
        window = mainWindow();
        window->resize(1024, 768);
        window->show();
        // The tests click at positions in the header, so they wait until the window is really on
        // the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // The key event is handled before keyClick() returns, so the rows and the count can be read
    // straight after this call.
    void search(const QString& text) {
        ui::parts::searchBox(*window)->setText(text);
        QTest::keyClick(ui::parts::searchBox(*window), Qt::Key_Return);
    }
    QString countText() const { return ui::parts::productCount(*window)->text(); }
    // The one current product is the grid's current, highlighted row.
    void expectCurrentHighlighted() {
        const QTableView* grid = ui::parts::productGrid(*window);
        const int row = dm->qryProducts.recNo();
        // An invalid index has row -1, so after a search without hits this holds when recNo() is
        // -1 too; then no row may be selected either.
        EXPECT_EQ(grid->currentIndex().row(), row);
        const QModelIndexList selected = grid->selectionModel()->selectedRows();
        ASSERT_EQ(selected.size(), row < 0 ? 0 : 1);
        if (row >= 0)
            EXPECT_EQ(selected.front().row(), row);
    }

    std::unique_ptr<ui::TMain> window;
};

} // namespace

TEST_F(WordSearch, EachKindOfQueryFindsItsProductFirstAndTheStatusBarSaysWhatWasSearched) {
    // The count line adds the words searched for when the typed ones were corrected, not when only
    // case, separators or look-alike letters differ. On the Russian layout "ntvjcnfn" gives
    // "темостат", and the line names "термостат", so that case covers a missing letter as well as
    // the layout. "масла" finds both oils but puts MM-540 first, whose wording begins with that
    // word.
    const struct {
        const char* what;
        const char* typed;
        const char* first; // empty: nothing found
        const char* count;
    } cases[] = {
        {"a code without separators, in any case", "oc078575", "OC-078575", "Найдено: 1"},
        {"a code in Cyrillic look-alikes", "ОС-078575", "OC-078575", "Найдено: 1"},
        {"the other keyboard layout", "ntvjcnfn", "TS-100",
         "Найдено: 1. Показаны результаты для «термостат»"},
        {"two words in another order: the name that starts with them first", "моторное масло",
         "MM-541", "Найдено: 2"},
        {"another form of a word", "масла", "MM-540", "Найдено: 2"},
        {"another form of a word", "колодка", "KT-200", "Найдено: 1"},
        {"one letter wrong", "жидкасть", "ZH-300",
         "Найдено: 1. Показаны результаты для «жидкость»"},
        {"a code typed without its dash", "br000013", "BR-000013", "Найдено: 1"},
        {"nothing", "шатун", "", "Найдено: 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        search(test::u(c.typed));
        const QStringList found = mainNames();
        if (*c.first) {
            ASSERT_FALSE(found.isEmpty()) << c.typed;
            // Just the first hit is compared by name; how many others there are is covered by the
            // count below.
            EXPECT_EQ(found.front(), test::u(c.first)) << c.typed;
        } else {
            EXPECT_TRUE(found.isEmpty()) << c.typed;
        }
        EXPECT_EQ(countText(), test::u(c.count)) << c.typed;
        expectCurrentHighlighted();
    }
}

// The count is the index's, not the rows read: a list read five rows at a time.
TEST_F(WordSearch, TheCountIsTheIndexsWhateverTheRowsRead) {
    // Set before the search so that its first read stops at five rows. The index has nine hits, so
    // a label counting rows would say 5.
    dm->qryProducts.setBatchSize(5);
    search("K0");
    EXPECT_TRUE(dm->qryProducts.canFetchMore());
    EXPECT_EQ(countText(), test::u("Найдено: 9"));
    EXPECT_EQ(mainNames().size(), 5);
}

TEST_F(WordSearch, ATitleClickOrdersTheHits) {
    search(test::u("моторное масло"));
    ASSERT_EQ(mainNames(), QStringList({"MM-541", "MM-540"}));
    QTableView* grid = ui::parts::productGrid(*window);
    // Ordering by NAME moves this product from row 1 to row 0, so the check after the click can
    // tell whether the current record follows the product or stays at its row number.
    dm->qryProducts.moveTo(1); // MM-540 current
    auto* model = qobject_cast<ui::DatasetTableModel*>(grid->model());
    ASSERT_NE(model, nullptr);
    QHeaderView* header = grid->horizontalHeader();
    const int column = model->columnOfField("NAME");
    // The middle of the title is clicked, because near its edges a header takes the mouse for
    // resizing a column.
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    // A header is a scroll area and gets its mouse events through its viewport, so the click is
    // sent there, in viewport coordinates.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(mainNames(), QStringList({"MM-540", "MM-541"}));
    EXPECT_EQ(dm->qryProducts.value("NAME").toString(), "MM-540"); // still current
    expectCurrentHighlighted();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at); // descending
    EXPECT_EQ(mainNames(), QStringList({"MM-541", "MM-540"}));
    EXPECT_EQ(countText(), test::u("Найдено: 2"));
}

// Many hits are read along the title's column and keep the index's count; the second click
// reads them the other way.
TEST_F(WordSearch, ATitleClickOnManyHitsReadsThemAlongTheColumn) {
    // A hundred more than the threshold, so that a title click has the server order the hits, seen
    // below by HIT_MAP in the SQL.
    constexpr int Bolts = int(db::OrderedByCatalogueFrom) + 100;
    // One transaction and one statement serve all the rows; only the parameters change from row to
    // row.
    dm->database().write([&](db::WriteWork& work) {
        db::Statement insert(work.transaction(),
                             QStringLiteral("insert into products (id_product, name, fullname, "
                                            "id_group) values (?, ?, ?, 3)"));
        for (int i = 0; i < Bolts; ++i) {
            // The numbers in the names fall as the ids rise: the first row gets the highest number
            // and the last gets "Болт 1". A list left in the order of insertion would therefore
            // not pass for one ordered by name.
            insert.setParams(
                {1000 + i, QStringLiteral("B-%1").arg(i), test::u("Болт %1").arg(Bolts - i)});
            insert.execute();
        }
    });
    indexSearch();
    search(test::u("болт"));
    const QString count = countText();
    // The label "Найдено:" is 8 characters long. The number after it is not spelled out here; the
    // whole text is kept and must be the same after each click.
    ASSERT_EQ(count.left(8), test::u("Найдено:"));
    QTableView* grid = ui::parts::productGrid(*window);
    auto* model = qobject_cast<ui::DatasetTableModel*>(grid->model());
    ASSERT_NE(model, nullptr);
    QHeaderView* header = grid->horizontalHeader();
    const int column = model->columnOfField("FULLNAME");
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    // The names in the server's order of the column, as the plain list's title click reads.
    auto firstNames = [&](const char* direction) {
        // The expected order is asked of the server with the same productOrderTerm() that orders
        // products, so the test need not know how FULLNAME collates. An empty direction means
        // ascending, the default in SQL.
        db::Statement names(dm->database().readTransaction(),
                            QStringLiteral("select first 5 p.fullname from products p where "
                                           "p.fullname starting with ? order by %1 %2")
                                .arg(db::productOrderTerm(QStringLiteral("FULLNAME")),
                                     QString::fromLatin1(direction)));
        names.setParam(0, test::u("Болт"));
        names.execute();
        QStringList result;
        while (names.fetch())
            result << names.value(0).toString();
        return result;
    };
    auto shownNames = [&] {
        QStringList result;
        const int f = dm->qryProducts.fieldIndex("FULLNAME");
        // Five rows, to match the "select first 5" of the expected names; they are read by row
        // number from the dataset, not from the grid.
        for (int r = 0; r < 5; ++r)
            result << dm->qryProducts.value(r, f).toString();
        return result;
    };
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(dm->qryProducts.selectSql().contains("HIT_MAP"));
    EXPECT_TRUE(dm->qryProducts.canFetchMore()); // not read whole to be sorted
    EXPECT_EQ(shownNames(), firstNames(""));
    EXPECT_EQ(countText(), count);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at); // descending
    EXPECT_EQ(shownNames(), firstNames("desc"));
    EXPECT_EQ(countText(), count);
}
