/*
 * Fills the panes around the product list with the current product's stock, analogs and kit parts,
 * and supplies the cell colours, picture marks and price titles of the product grids. Three detail
 * datasets take their parameters from dm_.qryProducts and close when it closes. Stock is reread by
 * Timer1Timer, while the analog and kit-part lists are reread when their tab is in front, after a
 * short pause in the movement through the list. Going to an analog or part hands control back to
 * ProductList. Price changes are recalculated in the open datasets, whereas new picture marks make
 * the product list reopen.
 */
#include "ui/catalogue/DetailPanes.h"

#include "db/DisplayFormat.h"
#include "db/ProductColumns.h"
#include "ui/grid/GridHabits.h"
#include "ui/grid/ProductGridColumns.h"
#include "ui/shell/DesignScale.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QUrl>
#include <vector>

namespace vendra::ui {

namespace {

const QColor ListBackground(240, 251, 255);
const QColor Silver(192, 192, 192);
const QColor Red(255, 0, 0);

const QString Price = QString::fromUtf8("Цена");
const QString PriceEuro = QString::fromUtf8("Цена, евро");
const QString DiscountPrice = QString::fromUtf8("Цена со скидкой");
const QString DiscountPriceEuro = QString::fromUtf8("Цена со скидкой, евро");

void setListBackground(QTableView& view) {
    QPalette palette = view.palette();
    palette.setColor(QPalette::Base, ListBackground);
    view.setPalette(palette);
}

} // namespace

DetailPanes::DetailPanes(const CatalogueWidgets& widgets, app::TDM& dm, ProductList& list,
                         QObject* parent)
    : QObject(parent), qryProduct_Cards("qryProduct_Cards", dm.database()),
      qryAnalogs("qryAnalogs", dm.database()), qryProductParts("qryProductParts", dm.database()),
      w_(widgets), dm_(dm), list_(list),
      pictureMark_(QApplication::style()->standardIcon(QStyle::SP_FileIcon)) {
    // One row for each store that has a card for the product; ?ID_PRODUCT comes from the master's
    // current row.
    qryProduct_Cards.setSelectSql("select s.name as storename, pc.rest\n"
                                  "from stores s, product_cards pc\n"
                                  "where s.id_store=pc.id_store\n"
                                  "and pc.id_product=?ID_PRODUCT\n"
                                  "order by s.name");
    qryProduct_Cards.setDisplayFormat("REST", "#,###0.##");
    qryProduct_Cards.setMaster(&dm_.qryProducts, true);
    setUpProductShaped(qryAnalogs, "sp_get_analogs");
    setUpProductShaped(qryProductParts, "sp_get_product_parts");
    // The details belong to a row of the product list, so they must not outlive its dataset being
    // open.
    for (db::Dataset* detail : {&qryProduct_Cards, &qryAnalogs, &qryProductParts})
        connect(&dm_.qryProducts, &db::Dataset::afterClose, detail, &db::Dataset::close);

    // Each move in the list restarts this timer, so the lower lists are queried once after the
    // last move. Moves at 0, 100 and 200 ms give a single reread at 500 ms.
    listStopped_.setSingleShot(true);
    listStopped_.setInterval(300);
    connect(&listStopped_, &QTimer::timeout, this, &DetailPanes::Page2Change);
    connect(&list_.presenter(), &ProductListPresenter::currentChanged, &listStopped_,
            qOverload<>(&QTimer::start));

    w_.Timer1->setSingleShot(true);
    w_.Timer1->setInterval(300);
    connect(w_.Timer1, &QTimer::timeout, this, &DetailPanes::Timer1Timer);
    // A reread row refreshes the panes at once, without the delay of Timer1.
    connect(&list_, &ProductList::currentRowReread, this, &DetailPanes::Timer1Timer);

    std::vector<GridColumn> cardColumns{{"STORENAME", QString::fromUtf8("Склад"), 82},
                                        {"REST", QString::fromUtf8("К-во")}};
    // The store's name gives way before the quantity does.
    cardColumns[0].stretch = true;
    cardColumns[0].shrinkTo = 30;
    cards_ = new DatasetTableModel(qryProduct_Cards, std::move(cardColumns), this);
    auto restText = [this](const db::DbValue& v) { return qryProduct_CardsRESTGetText(v); };
    cards_->setTextHandler("REST", restText);
    cards_->attach(*w_.grProduct_Cards);
    // A product is stocked in a few stores: the quantity column takes the room of its short
    // texts, the name column the rest of the pane.
    connect(&qryProduct_Cards, &db::Dataset::afterOpen, this, [this] {
        QTableView* grid = w_.grProduct_Cards;
        // QTableView makes sizeHintForColumn protected; through the QAbstractItemView base it can
        // be called.
        const QAbstractItemView* view = grid;
        // The larger of the two hints keeps the header's title whole even when the texts below are
        // shorter or there are no rows.
        grid->setColumnWidth(
            1, std::max(view->sizeHintForColumn(1), grid->horizontalHeader()->sectionSizeHint(1)));
    });
    setListBackground(*w_.grProduct_Cards);
    analogs_ = makeLowerGrid(qryAnalogs, QString::fromUtf8("Код аналога"), *w_.DBGridEh1);
    parts_ = makeLowerGrid(qryProductParts, QString::fromUtf8("Код детали"), *w_.grAnalogs);

    DatasetTableModel& products = list_.products();
    products.setCellParamsHandler([this](int row, const QString& field, CellParams& params) {
        grProductGetCellParams(dm_.qryProducts, row, field, params);
    });
    // The cell shows its mark as an image set in grProductGetCellParams, so the flag's number must
    // not appear beside it.
    products.setTextHandler("FLAG_PICTURE", [](const db::DbValue&) { return QString(); });

    connect(w_.btGotoAnalog, &QAbstractButton::clicked, this, &DetailPanes::btGotoAnalogClick);
    connect(w_.btGotoPart, &QAbstractButton::clicked, this, &DetailPanes::btGotoPartClick);
    connect(w_.DBGridEh1, &QAbstractItemView::doubleClicked, this, &DetailPanes::btGotoAnalogClick);
    connect(w_.grAnalogs, &QAbstractItemView::doubleClicked, this, &DetailPanes::btGotoPartClick);
    // Enter in the lower grids is caught in eventFilter before the grids handle it.
    w_.DBGridEh1->installEventFilter(this);
    w_.grAnalogs->installEventFilter(this);
    w_.btGotoAnalog->setToolTip(QString::fromUtf8("Перейти к аналогу..."));
    w_.btGotoPart->setToolTip(QString::fromUtf8("Перейти к комплектации..."));
    connect(w_.Page2, &QTabWidget::currentChanged, this, &DetailPanes::Page2Change);

    auto* miShowPicture = new QAction(QString::fromUtf8("Показать картинку..."), w_.grProduct);
    miShowPicture->setObjectName("miShowPicture");
    miShowPicture->setShortcut(Qt::Key_F6);
    // With the window as context, F6 works while the focus is in another control of the same
    // window, not just in the grid.
    miShowPicture->setShortcutContext(Qt::WindowShortcut);
    connect(miShowPicture, &QAction::triggered, this, &DetailPanes::miShowPictureClick);
    w_.grProduct->addAction(miShowPicture);
    // The grid builds its context menu from its own actions, so adding the action above is enough
    // to list it there.
    w_.grProduct->setContextMenuPolicy(Qt::ActionsContextMenu);
}

DetailPanes::~DetailPanes() = default;

// Shared setup of the two datasets whose rows look like products. The procedure's name is pasted
// into the SQL text, not bound, so pass only names fixed in the code; the product and store are
// bound parameters.
void DetailPanes::setUpProductShaped(db::Dataset& dataset, const QString& procedure) {
    dataset.setSelectSql(
        QStringLiteral("select * from %1 (?ID_PRODUCT, ?ID_STORE)").arg(procedure));
    dataset.setMaster(&dm_.qryProducts, false);
    dataset.setFieldOrder({"PRODUCTNAME", "PRODUCTFULLNAME", "ID_GROUP", "PRICE_RETAIL",
                           "PRICE_RETAIL_GRN", "DISCOUNT", "FLAG_ACTION", "SHORTCODE", "UNITNAME",
                           "RAZMER", "IN_PACK", "PRICE_RETAIL_EURO", "REST", "ID_ANALOG",
                           "ID_PRODUCT"});
    db::addProductColumns(dataset, {"PRICE_RETAIL_GRN", "PRICE_RETAIL_EURO", "IN_PACK"});
    dataset.setDisplayFormat("PRICE_RETAIL", "#,###0.00");
    dataset.setDisplayFormat("REST", "#,###0.##");
    // The calculated fields come from the data module's handler for products, and recalculate() in
    // pricesChanged relies on it to renew the prices here.
    dataset.setCalcFieldsHandler([this](db::Dataset& d) { dm_.qryProductsCalcFields(d); });
}

DatasetTableModel* DetailPanes::makeLowerGrid(db::Dataset& dataset, const QString& codeTitle,
                                              QTableView& view) {
    // The code is a little narrower than in the product list (a long one shows whole in its
    // tooltip), so that the pane at 1024 pixels shows the name's title and both prices whole.
    std::vector<GridColumn> columns{
        {"PRODUCTNAME", codeTitle, 70, true},
        {"SHORTCODE", QString::fromUtf8("Ориг.код"), 104, true},
        GridColumn("PRODUCTFULLNAME", QString::fromUtf8("Наименование"), 118, true).stretching(60),
        {"RAZMER", QString::fromUtf8("Размер"), 77, true},
        {"UNITNAME", QString::fromUtf8("Ед.изм."), 43, true},
        {"PRICE_RETAIL_GRN", Price, 56, true, true, {}, QString::fromUtf8("Цена розничная полная")},
        {"PRICE_RETAIL_EURO", PriceEuro, 56, false, true},
        {"IN_PACK", QString::fromUtf8("В упаковке")},
        {"REST", QString::fromUtf8("К-во")},
    };
    giveProductLooks(columns);
    auto* model = new DatasetTableModel(dataset, std::move(columns), this);
    model->setLeadingFields(
        {"PRODUCTNAME", "PRODUCTFULLNAME", "PRICE_RETAIL_GRN", "PRICE_RETAIL_EURO"});
    model->setTextHandler("REST",
                          [this](const db::DbValue& v) { return qryProduct_CardsRESTGetText(v); });
    // The handler keeps a reference to the dataset, so makeLowerGrid needs a dataset that lives as
    // long as the grid is used, such as a member, not a local one.
    model->setCellParamsHandler([this, &dataset](int row, const QString& field, CellParams& p) {
        grProductGetCellParams(dataset, row, field, p);
    });
    // Two-line titles leave the room to the prices in these narrow panes.
    wrapTitles(view);
    model->attach(view);
    setListBackground(view);
    // The state of Ctrl is read at the moment of the click and passed on with the column.
    connect(view.horizontalHeader(), &QHeaderView::sectionClicked, model, [model](int column) {
        model->markSortColumn(column, QApplication::keyboardModifiers() & Qt::ControlModifier);
    });
    return model;
}

bool DetailPanes::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && isEnterKey(static_cast<QKeyEvent*>(event)->key()) &&
        (watched == w_.DBGridEh1 || watched == w_.grAnalogs)) {
        btGotoAnalogClick(); // grAnalogsKeyDown: Enter in either grid goes to the analog
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// A slash in a product name would be taken as a folder separator: "AB/12" becomes "AB_12". Names
// that differ only in "/" and "_" therefore share one picture file.
QString DetailPanes::MakePictureName(const QString& name) {
    return QString(name).replace(QLatin1Char('/'), QLatin1Char('_'));
}

// The folder and the name are joined without a separator, so pictureFolder() has to end with one.
QString DetailPanes::pictureFile(const QString& name) const {
    return dm_.program().pictureFolder() + MakePictureName(name) + QStringLiteral(".jpg");
}

// The result has two kinds of "nothing": nullopt leaves the text to the dataset's display format,
// while an empty string makes the cell blank. The codes 1 to 3 stand for ranges, so 2 shows as
// "3...10", and a null or another value shows blank.
std::optional<QString> DetailPanes::qryProduct_CardsRESTGetText(const db::DbValue& rest) const {
    if (dm_.ShowAllQty())
        return std::nullopt;
    if (rest.isNull())
        return QString();
    switch (rest.toInt64()) {
    case 1:
        return QStringLiteral("1...2");
    case 2:
        return QStringLiteral("3...10");
    case 3:
        return QStringLiteral("11...");
    default:
        return QString();
    }
}

void DetailPanes::grProductGetCellParams(const db::Dataset& dataset, int row, const QString& field,
                                         CellParams& params) const {
    // The grids' datasets differ in their fields; a field that is absent gives an empty value
    // instead of an access with a negative index.
    auto flag = [&](const char* name) {
        const int f = dataset.fieldIndex(QLatin1String(name));
        return f >= 0 ? dataset.value(row, f) : db::DbValue();
    };
    if (field == QLatin1String("NAME") && flag("WARNING").toInt64() != 0)
        params.background = Silver;
    if (field == QLatin1String("FLAG_PICTURE")) {
        if (flag("FLAG_PICTURE").toInt64() != 0)
            params.image = pictureMark_;
        // The picture column leaves here, so the red font of an action product is not applied to
        // it.
        return;
    }
    if (flag("FLAG_ACTION").toInt64() == 1)
        params.font = Red;
}

void DetailPanes::Timer1Timer() {
    // The slot is also called directly by currentRowReread; a run still pending would repeat the
    // same queries.
    w_.Timer1->stop();
    qryProduct_Cards.reopen();
    Page2Change();
}

void DetailPanes::Page2Change() {
    // The two procedures are not run while their tab is hidden. Switching to the tab calls this
    // slot again, which then brings the lists up to date.
    if (w_.Page2->currentWidget() == w_.tsAnalog)
        reopenLowerLists();
}

void DetailPanes::reopenLowerLists() {
    // The lists are about to be read for the current product, so a pending delayed reread would be
    // wasted.
    listStopped_.stop();
    qryAnalogs.reopen();
    qryProductParts.reopen();
}

void DetailPanes::gotoItem(db::Dataset& items) {
    if (!items.isOpen() || items.isEmpty())
        return;
    // The name is copied first because the steps below can reload the product list, and closing
    // that list closes the items dataset too.
    const QString target = items.value(QStringLiteral("PRODUCTNAME")).toString();
    // A product of another group may not be in the list of a subgroup, so the search then starts
    // from the top group. If the groups match, the selected group is kept.
    if (list_.selectedBelowTopLevel() && dm_.qryProducts.recNo() >= 0 &&
        dm_.qryProducts.value(QStringLiteral("ID_GROUP")) !=
            items.value(QStringLiteral("ID_GROUP")))
        list_.selectTopGroup();
    list_.GotoProductByName(target);
    list_.grProductDblClick();
}

void DetailPanes::btGotoAnalogClick() {
    gotoItem(qryAnalogs);
}

void DetailPanes::btGotoPartClick() {
    gotoItem(qryProductParts);
}

void DetailPanes::miShowPictureClick() {
    // Without a current row there is no name to build a file name from.
    if (dm_.qryProducts.recNo() < 0)
        return;
    const QString file = pictureFile(dm_.qryProducts.value(QStringLiteral("NAME")).toString());
    if (QFile::exists(file))
        QDesktopServices::openUrl(QUrl::fromLocalFile(file)); // a failure is not reported
}

// Runs only when the marker file lies in the picture folder. The marker is deleted after the
// write, so an exception on the way leaves it in place and the next call starts the work again.
void DetailPanes::rebuildPictureIndex() {
    const QString marker = dm_.program().pictureFolder() + QStringLiteral("reindex.flg");
    if (!QFile::exists(marker))
        return;
    w_.wait->startProgress(1); // position 0 until the rows are counted
    {
        // The scope closes before the list is reopened at the end, so the wait display does not
        // cover that step.
        WaitScope wait(*w_.wait);
        // The file scan runs with no write open, so that a write the window starts meanwhile
        // is its own and commits at once. The marks then change in one short write: a failure
        // leaves the old marks whole.
        std::vector<db::DbValue> withPicture;
        {
            db::Dataset& products = dm_.qryProductsTemp;
            // Closing first makes the query run anew, even if the dataset was left open.
            products.close();
            products.open();
            // Closes the dataset on an exception as well as at the normal end of the scan.
            auto closeProducts = qScopeGuard([&products] { products.close(); });
            // The progress range and the loop need the full row count, so the rows are fetched
            // before they are counted.
            products.fetchAll();
            const int rows = products.recordCount();
            w_.wait->startProgress(rows);
            const int fId = products.fieldIndex(QStringLiteral("ID_PRODUCT"));
            const int fName = products.fieldIndex(QStringLiteral("NAME"));
            for (int row = 0; row < rows; ++row) {
                if (QFile::exists(pictureFile(products.value(row, fName).toString())))
                    withPicture.push_back(products.value(row, fId));
                w_.wait->setProgress(row + 1);
                // Keeps the window responsive during the scan. Other slots can run here between
                // two rows, so they must not close or reopen qryProductsTemp.
                QApplication::processEvents();
            }
        }
        dm_.database().write([&](db::WriteWork& work) {
            // Clearing comes first, so a product whose picture file has gone loses its mark. The
            // condition spares the rows that have none.
            work.execute(QStringLiteral("update products set flag_picture=0 where flag_picture=1"));
            // Prepared once in the same transaction as the clearing and run again for each id, so
            // both steps take effect together.
            db::Statement mark(
                work.transaction(),
                QStringLiteral("update products set flag_picture=1 where id_product=?"));
            for (const db::DbValue& id : withPicture) {
                mark.setParam(0, id);
                mark.execute();
            }
        });
        QFile::remove(marker);
    }
    // The flags were changed by SQL behind the open product dataset, which still holds the old
    // values until it is read again.
    reopenProductsKeepingCurrent(); // the list shows the new marks
}

// Returns false and changes nothing when the grid has no column for the field.
bool DetailPanes::SetColumnCaption(DatasetTableModel& grid, const QString& fieldName,
                                   const QString& caption) {
    const int column = grid.columnOfField(fieldName);
    if (column < 0)
        return false;
    grid.setColumnTitle(column, caption);
    return true;
}

void DetailPanes::UpdatePriceCaptions() {
    const bool discounts = w_.miShowDiscount->isChecked();
    // One price has one title in every grid that shows it.
    for (DatasetTableModel* grid : {&list_.products(), analogs_, parts_}) {
        SetColumnCaption(*grid, "PRICE_RETAIL_GRN", discounts ? DiscountPrice : Price);
        SetColumnCaption(*grid, "PRICE_RETAIL_EURO", discounts ? DiscountPriceEuro : PriceEuro);
    }
}

void DetailPanes::reopenProductsKeepingCurrent() {
    list_.presenter().reopenKeepingCurrent();
}

// The titles are taken from the check mark's present state, so the mark must be switched before
// this call.
void DetailPanes::discountSwitched() {
    UpdatePriceCaptions();
    pricesChanged();
}

void DetailPanes::pricesChanged() {
    // The rows stay as they are, so does the current one; only their prices follow the
    // switch or the rate, in the product list and in the analogs and kit parts alike.
    BusyCursor busy;
    for (DatasetTableModel* grid : {&list_.products(), analogs_, parts_}) {
        // A closed dataset has no rows to recalculate; it computes its prices when it is next
        // opened.
        if (grid->dataset().isOpen()) {
            grid->dataset().recalculate();
            // The recalculation changes the dataset's values; the model has to be told so that its
            // view draws them.
            grid->rowsChanged();
        }
    }
}

} // namespace vendra::ui
