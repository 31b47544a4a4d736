// The product grid made from the product column table, and a stored column layout meeting a
// grid whose columns changed since it was stored.
#include "productlist_fixture.h"

#include "db/ProductColumns.h"
#include "ui/grid/GridHabits.h"
#include "ui/grid/ProductGridColumns.h"
#include "ui/shell/WindowSettings.h"

#include <QHeaderView>
#include <QSettings>

using namespace vendra;
using test::CatalogueFixture;

namespace {

// A grid over the product list with the table's columns, those named left out.
struct ProductGrid {
    ProductGrid(db::Dataset& rows, const QStringList& without) {
        std::vector<ui::GridColumn> columns;
        for (const ui::GridColumn& column : ui::productGridColumns())
            if (!without.contains(column.field))
                columns.push_back(column);
        model = new ui::DatasetTableModel(rows, std::move(columns), &view);
        model->attach(view);
        view.resize(1200, 300);
    }
    QHeaderView& header() { return *view.horizontalHeader(); }
    int column(const char* field) const { return model->columnOfField(field); }
    // The fields in the order the user sees them.
    QStringList shownOrder() {
        QStringList fields;
        for (int visual = 0; visual < header().count(); ++visual)
            fields << model->column(header().logicalIndex(visual)).field;
        return fields;
    }

    QTableView view;
    ui::DatasetTableModel* model = nullptr;
};

} // namespace

using ProductGridColumns = CatalogueFixture;

// The list's grid is the table: each entry a column, in the table's order, with its title,
// title button, alignment and display format.
TEST_F(ProductGridColumns, TheListShowsEveryTableColumnAsTheTableSaysIt) {
    selectGroup(2);
    auto& model = catalogue->list.products();
    ASSERT_GT(model.rowCount(), 0);
    const auto& table = db::productColumns();
    ASSERT_EQ(model.columnCount(), static_cast<int>(table.size()));
    for (int c = 0; c < model.columnCount(); ++c) {
        const db::ProductColumn& entry = table[static_cast<std::size_t>(c)];
        SCOPED_TRACE(entry.field);
        const ui::GridColumn& shown = model.column(c);
        EXPECT_EQ(shown.field, entry.name());
        // The price titles follow the discount switch (DetailPanes::UpdatePriceCaptions).
        if (entry.look == db::ProductColumnLook::Plain)
            EXPECT_EQ(model.headerData(c, Qt::Horizontal, ui::PlainTitleRole).toString(),
                      entry.caption());
        EXPECT_EQ(ui::productGridColumn(entry).title, entry.caption());
        EXPECT_EQ(model.headerData(c, Qt::Horizontal, ui::FieldNameRole).toString(), entry.name());
        EXPECT_EQ(shown.titleButton, entry.sortable);
        const auto alignment = Qt::Alignment(model.index(0, c).data(Qt::TextAlignmentRole).toInt());
        EXPECT_EQ(alignment & Qt::AlignHorizontal_Mask, entry.alignment);
        EXPECT_EQ(db::findProductColumn(entry.name().toLower()), &entry);
        const int field = dm->qryProducts.fieldIndex(entry.name());
        ASSERT_GE(field, 0);
        EXPECT_EQ(dm->qryProducts.field(field).calculated, entry.calculated);
        EXPECT_EQ(dm->qryProducts.field(field).displayFormat, QString::fromLatin1(entry.format));
    }
    EXPECT_EQ(db::findProductColumn(u"PRICE_RETAIL"), nullptr);
}

// A layout stored while the grid had other columns: the columns it knows keep the user's
// order, widths and hidden state; a column it does not know is shown. The user moved the size
// column to the front, widened two columns and hid the picture mark.
TEST_F(ProductGridColumns, AStoredLayoutKeepsTheUsersWidthsAndShowsANewColumn) {
    const struct Case {
        const char* what;
        QStringList before;  // left out of the grid that stored the layout
        QStringList after;   // left out of the grid that restores it
        bool withFields;     // stored with its fields, as this version stores it
        const char* added;   // the column the layout does not know
        const char* follows; // the column that the added one is shown after
    } cases[] = {
        {"a column added amid the others", {"DESCRIPTION"}, {}, true, "DESCRIPTION", "FULLNAME"},
        {"a column added at the end",
         {"CHANGE_PERCENT"},
         {},
         true,
         "CHANGE_PERCENT",
         "CHANGE_KIND"},
        {"a column added at the end of an older version's layout",
         {"CHANGE_PERCENT"},
         {},
         false,
         "CHANGE_PERCENT",
         nullptr},
        {"a column taken away", {}, {"DESCRIPTION"}, true, nullptr, nullptr},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QSettings settings(folder.filePath(QString::fromUtf8(c.what) + ".ini"),
                           QSettings::IniFormat);
        std::map<QString, int> widths; // of every column but the stretching one
        QStringList order;
        {
            ProductGrid old(dm->qryProducts, c.before);
            old.header().moveSection(old.header().visualIndex(old.column("RAZMER")), 0);
            old.header().resizeSection(old.column("SHORTCODE"), 133);
            old.header().resizeSection(old.column("UNITNAME"), 77);
            old.header().setSectionHidden(old.column("FLAG_PICTURE"), true);
            for (int col = 0; col < old.model->columnCount(); ++col)
                if (!old.model->column(col).stretch)
                    widths[old.model->column(col).field] = old.header().sectionSize(col);
            order = old.shownOrder();
            ui::saveGrid(settings, "grid", &old.view);
            if (!c.withFields)
                settings.remove("grid/Fields");
        }
        ProductGrid now(dm->qryProducts, c.after);
        const QString added = c.added ? QString::fromLatin1(c.added) : QString();
        const int addedWidth = c.added ? now.header().sectionSize(now.column(c.added)) : 0;
        ui::restoreGrid(settings, "grid", &now.view);

        EXPECT_EQ(now.header().sectionSize(now.column("SHORTCODE")), 133);
        EXPECT_EQ(now.header().sectionSize(now.column("UNITNAME")), 77);
        EXPECT_TRUE(now.header().isSectionHidden(now.column("FLAG_PICTURE")));
        EXPECT_EQ(now.shownOrder().front(), "RAZMER");
        for (const auto& [field, width] : widths) {
            const int col = now.model->columnOfField(field);
            if (col >= 0 && field != "FLAG_PICTURE")
                EXPECT_EQ(now.header().sectionSize(col), width) << field.toStdString();
        }
        QStringList kept = now.shownOrder();
        kept.removeAll(added);
        for (const QString& gone : c.after)
            order.removeAll(gone);
        EXPECT_EQ(kept, order);
        if (!c.added)
            continue;
        const int col = now.column(c.added);
        EXPECT_FALSE(now.header().isSectionHidden(col));
        EXPECT_GT(now.header().sectionSize(col), 0);
        if (c.follows) {
            EXPECT_EQ(now.header().sectionSize(col), addedWidth);
            const QStringList shown = now.shownOrder();
            EXPECT_EQ(shown.indexOf(added), shown.indexOf(c.follows) + 1);
        }
    }
}
