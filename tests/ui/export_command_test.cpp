/*
 * Drives the Excel export of the product grid and of the offers window from the action through the
 * save dialog to the cells of the written workbook. A test first queues the answer to the modal
 * dialog, then triggers the action, and last reads the workbook back or looks at the messages
 * shown. That order matters, because the dialog comes up while the trigger is still running. Tests
 * that follow the opening of the result put a recorder behind the "file" URL scheme and unregister
 * it afterwards. The data module, the temporary folder and the message log come from the base
 * fixture and are shared by the helpers.
 */
#include "UrlRecorder.h"
#include "support/WorkbookReader.h"
#include "ui/catalogue/GroupTreeModel.h"
#include "ui/catalogue/ShowActionsWindow.h"
#include "ui/grid/DatasetTableModel.h"
#include "ui/grid/GridExportCommand.h"
#include "ui/shell/MainWindowParts.h"
#include "windows_fixture.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMap>
#include <QToolButton>
#include <QUrl>

using namespace vendra;
using test::u;
using ui::TfShowActions;

namespace {

class ExportCommand : public test::WindowsFixture {
protected:
    void SetUp() override {
        // The base fixture goes first: setExportFlag needs its database connection and data
        // module.
        test::WindowsFixture::SetUp();
        setExportFlag(1);
    }
    // Changes the flag in the table and reopens qryMainInfo, since an open dataset would go on
    // holding the row it read before. The tests expect the actions to follow at once, with no
    // window rebuilt.
    void setExportFlag(int flag) {
        exec(QStringLiteral("update main_info set flag_export_excel = %1").arg(flag));
        dm->qryMainInfo.reopen();
    }
    // Answers the save dialog with a file in the test's folder.
    QString saveAs(const QString& name) {
        const QString path = dir.filePath(name);
        // The lambda runs only when the dialog appears, after saveAs has returned, so it captures
        // the path by value.
        whenModal<QFileDialog>([path](QFileDialog& d) {
            d.selectFile(path);
            // accept() is protected in QFileDialog, so it is invoked by name through the
            // meta-object.
            QMetaObject::invokeMethod(&d, "accept");
        });
        return path;
    }
    // The product grid's export command, its file chosen as `name`; the written workbook.
    test::Workbook exportProducts(const ui::TMain& main, const QString& name) {
        // The recorder is a local object. The handler has to be unset before this method returns,
        // or QDesktopServices would keep a pointer to a destroyed object.
        test::UrlRecorder files;
        QDesktopServices::setUrlHandler("file", &files, "open");
        const QString path = saveAs(name);
        ui::parts::productGrid(main)->findChild<QAction*>("miExportProducts")->trigger();
        QDesktopServices::unsetUrlHandler("file");
        return test::readWorkbook(path);
    }
};

TEST_F(ExportCommand, IsShownInBothGridsOnlyWhileTheSupplierAllowsIt) {
    const auto main = mainWindow();
    TfShowActions offers(*dm, ui::parts::productGrid(*main));
    QAction* mainCommand = ui::parts::productGrid(*main)->findChild<QAction*>("miExportProducts");
    ASSERT_NE(mainCommand, nullptr);
    EXPECT_EQ(offers.Excel1->text(), u("Экспорт данных в &Excel"));
    EXPECT_EQ(mainCommand->text(), offers.Excel1->text());
    EXPECT_TRUE(ui::parts::productGrid(*main)->actions().contains(mainCommand));
    EXPECT_TRUE(offers.grShowActions->actions().contains(offers.Excel1));
    // SetUp left the flag at 1. The values 0 and 2 must both hide the actions, so a test for "not
    // zero" would fail here, and the closing 1 shows that hidden actions come back.
    for (int flag : {0, 2, 1}) {
        SCOPED_TRACE(flag);
        setExportFlag(flag);
        EXPECT_EQ(mainCommand->isVisible(), flag == 1);
        EXPECT_EQ(offers.Excel1->isVisible(), flag == 1);
    }
}

TEST_F(ExportCommand, OffersAreWrittenToTheChosenFileAndOpened) {
    test::UrlRecorder files;
    QDesktopServices::setUrlHandler("file", &files, "open");
    // A marker text: it must survive the export, which shows that the cells do not travel through
    // the clipboard.
    QGuiApplication::clipboard()->setText("keep me");
    TfShowActions offers(*dm, nullptr);
    offers.show();
    const QString path = saveAs("offers.xlsx");
    offers.Excel1->trigger();
    QDesktopServices::unsetUrlHandler("file");

    EXPECT_TRUE(seenModal);
    // Comparing the whole list also demands that the file is opened once, not merely that it is
    // among the opened ones.
    ASSERT_EQ(files.opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "keep me");
    const test::Workbook book = test::readWorkbook(path);
    // The heading and one offer. The cells below are addressed from zero, so row 0 is the heading
    // and row 1 the offer.
    ASSERT_EQ(book.rowCount(), 2);
    // The code, the name and the prices come first in the window, and so in the workbook.
    const QStringList titles{u("Полный код"), u("Наименование"), u("Цена"),    u("Цена, евро"),
                             u("Ориг.код"),   u("Описание"),     u("Ед. изм.")};
    for (int c = 0; c < titles.size(); ++c) {
        EXPECT_EQ(book.cell(0, c)["value"].toString(), titles[c]);
        EXPECT_TRUE(book.cell(0, c)["bold"].toBool());
    }
    EXPECT_EQ(book.cell(1, 0)["value"].toString(), "MOTOR1");
    // "@" is Excel's text format; with it a code made of digits stays text and keeps its leading
    // zeros.
    EXPECT_EQ(book.cell(1, 0)["format"].toString(), "@");
    EXPECT_EQ(book.cell(1, 6)["value"].toString(), u("шт"));
    EXPECT_EQ(book.cell(1, 2)["type"].toString(), "n");
    EXPECT_EQ(book.cell(1, 2)["format"].toString(), "#,##0.00");
    // Compared with the dataset's own value and not with displayed text, so a price rounded for
    // display before the export would be noticed.
    EXPECT_DOUBLE_EQ(book.cell(1, 2)["value"].toDouble(),
                     offers.qryListActions.value("PRICE_RETAIL_GRN").toDouble());
    // Text columns are as wide as their declared length + 1, the prices 10 + 1.
    const int nameLength = stored("select rdb$field_length from rdb$relation_fields rf join "
                                  "rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                                  "where rf.rdb$relation_name = 'PRODUCTS' and "
                                  "rf.rdb$field_name = 'NAME'")
                               .toInt();
    EXPECT_EQ(int(book.width("A")), nameLength + 1);
    EXPECT_EQ(int(book.width("C")), 11);
}

TEST_F(ExportCommand, ProductGridExportsItsColumnsInTheirShownOrder) {
    const auto main = mainWindow();
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    QHeaderView* header = ui::parts::productGrid(*main)->horizontalHeader();
    // moveSection takes shown positions, while 1 is the column's number in the model; visualIndex
    // translates it. The former first column moves to position 1.
    header->moveSection(header->visualIndex(1), 0); // the original code first
    const test::Workbook book = exportProducts(*main, "products.xlsx");
    const auto* model = ui::parts::productGrid(*main)->model();
    ASSERT_EQ(book.rowCount(), dm->qryProducts.recordCount() + 1);
    ASSERT_EQ(book.rows.at(0).toArray().size(), model->columnCount());
    EXPECT_EQ(book.cell(0, 0)["value"].toString(), u("Оригинальный код"));
    EXPECT_EQ(book.cell(0, 1)["value"].toString(), u("Код"));
    EXPECT_EQ(book.cell(1, 1)["value"].toString(), dm->qryProducts.value(0, 1).toString());
}

// The workbook gets the whole list, also the rows the grid has not read yet.
TEST_F(ExportCommand, AListReadInPartIsExportedWhole) {
    // Has to come before the window and the group's list are opened, so that their reading already
    // goes in small portions.
    dm->qryProducts.setBatchSize(5);
    const auto main = mainWindow();
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    ui::parts::groupTree(*main)->setCurrentIndex(
        qobject_cast<ui::GroupTreeModel*>(ui::parts::groupTree(*main)->model())->indexOfGroup(3));
    // The precondition of the test: were all 45 rows read already, the export could not show that
    // it reaches the unread ones.
    ASSERT_LT(dm->qryProducts.recordCount(), 45);
    const test::Workbook book = exportProducts(*main, "group.xlsx");
    ASSERT_EQ(book.rowCount(), 46);
    // The workbook follows the shown order, so a field is found in two steps: from its name to the
    // model's column, then to the shown position.
    const int code = ui::parts::productGrid(*main)->horizontalHeader()->visualIndex(
        qobject_cast<ui::DatasetTableModel*>(ui::parts::productGrid(*main)->model())
            ->columnOfField("NAME"));
    EXPECT_EQ(book.cell(1, code)["value"].toString(), "K01");
    EXPECT_EQ(book.cell(45, code)["value"].toString(), "K45");
    // The rows are streamed to the file: the list holds no more than it had read.
    EXPECT_LT(dm->qryProducts.recordCount(), 45);
    // Each streamed row has its prices calculated as the grid's rows have.
    const int price = ui::parts::productGrid(*main)->horizontalHeader()->visualIndex(
        qobject_cast<ui::DatasetTableModel*>(ui::parts::productGrid(*main)->model())
            ->columnOfField("PRICE_RETAIL_GRN"));
    const int field = dm->qryProducts.fieldIndex("PRICE_RETAIL_GRN");
    // Reads from the rows the list already holds, so it may be asked only for early rows; 0 and 2
    // lie within the first five.
    auto loadedPrice = [&](int row) { return dm->qryProducts.value(row, field).toDouble(); };
    EXPECT_DOUBLE_EQ(book.cell(1, price)["value"].toDouble(), loadedPrice(0));
    EXPECT_DOUBLE_EQ(book.cell(3, price)["value"].toDouble(), loadedPrice(2));
    // K45 is priced as K03: the same stored price and the same factor (id mod 3).
    EXPECT_DOUBLE_EQ(book.cell(45, price)["value"].toDouble(), loadedPrice(2));
    // Without two different prices the comparisons above would also pass if one row's price were
    // repeated in every streamed row.
    EXPECT_NE(loadedPrice(0), loadedPrice(2));
}

// The list of changes as a workbook: each mark in words, each price change as a number.
TEST_F(ExportCommand, TheListOfChangesGivesItsMarksInWordsAndItsPercentsAsNumbers) {
    // All dates equal date_price, which places the four changes at the current price list. The
    // percentages expected below fit a present price of 10.5 in both cases: 8.4 raised by 25 % and
    // 14 lowered by 25 % each give 10.5.
    for (const char* sql :
         {"update main_info set date_price = '2025-03-08'",
          "update products set date_appeared = '2025-03-08' where id_product = 201",
          "update products set price_prev = 8.4, date_price_changed = '2025-03-08' "
          "where id_product = 202",
          "update products set price_prev = 14, date_price_changed = '2025-03-08' "
          "where id_product = 101",
          "update products set date_withdrawn = '2025-03-08' where id_product = 102"})
        exec(QString::fromUtf8(sql));
    dm->qryMainInfo.reopen();
    const auto main = mainWindow();
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    auto* changes = main->findChild<QToolButton*>("btChanges");
    ASSERT_NE(changes, nullptr);
    changes->click();
    const test::Workbook book = exportProducts(*main, "changes.xlsx");
    ASSERT_EQ(book.rowCount(), 5);
    // Finds a column by its heading, so the test does not depend on where the list of changes puts
    // it. A missing heading gives -1, which the assertions must stop before it is used as an
    // index.
    auto column = [&](const QString& title) {
        for (int c = 0; c < int(book.rows.at(0).toArray().size()); ++c)
            if (book.cell(0, c)["value"].toString() == title)
                return c;
        return -1;
    };
    const int code = column(u("Код")), mark = column(u("Изменение")),
              percent = column(u("Изменение цены, %"));
    ASSERT_GE(code, 0);
    ASSERT_GE(mark, 0);
    ASSERT_GE(percent, 0);
    struct Expected {
        const char* code;
        const char* mark;
        double percent; // 0: none
    };
    const Expected expected[] = {{"AB/12-3", "дешевле", -25},
                                 {"ABCDEF1", "снят", 0},
                                 {"MOTOR1", "новинка", 0},
                                 {"MOTOR2", "дороже", 25}};
    // Rows are looked up by code because their order is not under test. The row count checked
    // above rules out extra rows.
    QMap<QString, int> rowOf;
    for (int r = 1; r < book.rowCount(); ++r)
        rowOf[book.cell(r, code)["value"].toString()] = r;
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.code);
        ASSERT_TRUE(rowOf.contains(e.code));
        const int r = rowOf[e.code];
        EXPECT_EQ(book.cell(r, mark)["type"].toString(), "s");
        EXPECT_EQ(book.cell(r, mark)["value"].toString(), u(e.mark));
        if (e.percent == 0) {
            // A product without a price change has an empty cell, not a 0 that would read as a
            // measured change.
            EXPECT_TRUE(book.cell(r, percent)["value"].isNull());
            continue;
        }
        EXPECT_EQ(book.cell(r, percent)["type"].toString(), "n");
        EXPECT_DOUBLE_EQ(book.cell(r, percent)["value"].toDouble(), e.percent);
        EXPECT_EQ(book.cell(r, percent)["format"].toString(), "#,##0.00");
    }
}

TEST_F(ExportCommand, WithoutAProgramToOpenItTheFileIsNamed) {
    TfShowActions offers(*dm, nullptr);
    offers.show();
    const QString path = saveAs("offers.xlsx");
    offers.Excel1->trigger();
    // The workbook must remain on disk although nothing opened it, since the message sends the
    // user to it.
    ASSERT_TRUE(QFile::exists(path));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].second.contains(QDir::toNativeSeparators(path)));
}

// A workbook that cannot be written (here its folder is a file) is told in Russian, naming the
// file the user chose, and what to check; nothing is left behind.
TEST_F(ExportCommand, AWorkbookThatCannotBeWrittenIsToldInRussian) {
    {
        // A plain file takes the name of the folder in the chosen path, so creating the workbook
        // below it must fail. The inner scope closes the file before the export starts.
        QFile blocker(dir.filePath("blocked"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    TfShowActions offers(*dm, nullptr);
    offers.show();
    const QString path = saveAs("blocked/offers.xlsx");
    offers.Excel1->trigger();
    ASSERT_EQ(messages.shown.size(), 1u);
    const QString& told = messages.shown[0].second;
    EXPECT_TRUE(told.startsWith(u("Не удалось сохранить книгу Excel в файл\n")))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(path))) << told.toStdString();
    // Fragments of English error texts: finding one would mean that a technical message had
    // reached the user.
    EXPECT_FALSE(told.contains(QStringLiteral("Cannot")) || told.contains(QStringLiteral("error")))
        << told.toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ExportCommand, WithoutAnOpenDatasetNothingIsAsked) {
    // Three ways to have no data: a view without a model, no view at all, and a grid whose dataset
    // is closed. Each must give one message, and no answer to a save dialog is queued.
    QTableView bare;
    ui::ExportGridToExcel(&bare);
    ui::ExportGridToExcel(nullptr);
    TfShowActions offers(*dm, nullptr);
    offers.qryListActions.close();
    ui::ExportGridToExcel(offers.grShowActions);
    ASSERT_EQ(messages.shown.size(), 3u);
    for (const auto& [kind, text] : messages.shown)
        EXPECT_EQ(text, u("Hабор данных отсутствует!"));
}

TEST_F(ExportCommand, CancellingTheSaveDialogWritesNothing) {
    TfShowActions offers(*dm, nullptr);
    offers.show();
    whenModal<QFileDialog>([](QFileDialog& d) { d.reject(); });
    offers.Excel1->trigger();
    EXPECT_TRUE(seenModal);
    // Cancelling is the user's choice and not a failure, so it passes without a message.
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.xlsx"}).isEmpty());
}

} // namespace
