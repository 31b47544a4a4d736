#include "ui/catalogue/ProductListPresenter.h"

#include "db/ProductColumns.h"
#include "ui/catalogue/CatalogueSearch.h"
#include "ui/grid/DatasetTableModel.h"
#include "ui/shell/DesignScale.h"

#include <limits>

namespace vendra::ui {

namespace {

const QString ProductId = QStringLiteral("ID_PRODUCT");

// The top of the catalogue shows its first rows only.
constexpr int TopOfCatalogueRows = 40;

// The rows the list holds around those in use: many screens of them, a fraction of a
// catalogue of a million products; the others are read again as the user comes back to them.
constexpr int HeldProducts = 2000;

} // namespace

ProductListPresenter::ProductListPresenter(app::TDM& dm, QObject* parent)
    : QObject(parent), dm_(dm) {
    dm_.qryProducts.setHeldRowsLimit(HeldProducts);
    // Every opening ends with a scroll to its first row (or to none).
    connect(&dm_.qryProducts, &db::Dataset::afterScroll, this,
            &ProductListPresenter::currentChanged);
}

void ProductListPresenter::open(const db::ProductQuery& query) {
    BusyCursor busy;
    dm_.OpenProducts(query);
    emit listOpened();
}

void ProductListPresenter::showGroup(std::optional<int> group, bool keepTypeAhead) {
    group_ = group;
    if (!keepTypeAhead)
        typeAhead_.reset();
    db::ProductQuery query;
    query.typeAhead = typeAhead_;
    query.groupId = group_;
    query.orderBy = orderBy_;
    if (!group_ && !typeAhead_)
        query.first = TopOfCatalogueRows;
    open(query);
}

void ProductListPresenter::setTypeAhead(std::optional<db::ProductQuery::Prefix> condition) {
    typeAhead_ = std::move(condition);
    showGroup(group_, true);
}

void ProductListPresenter::search(const QString& typed) {
    BusyCursor busy;
    db::Transaction& read = dm_.database().readTransaction();
    db::ProductQuery query;
    // The table's columns are read each time: an upgrade may have added one.
    query.searchHits = db::ProductQuery::Hits{
        std::make_shared<const db::SearchHits>(db::searchProducts(read, typed)),
        db::productTableColumns(read)};
    open(query);
}

void ProductListPresenter::showChanges(const QDate& priceDate) {
    typeAhead_.reset();
    db::ProductQuery query;
    query.changesOf = priceDate;
    query.changedOnly = true;
    query.orderBy = orderBy_;
    open(query);
}

bool ProductListPresenter::showCode(const QString& code) {
    db::ProductQuery query;
    query.namePrefix = code.left(4);
    BusyCursor busy;
    open(query);
    return dm_.qryProducts.locate(QStringLiteral("NAME"), code);
}

bool ProductListPresenter::serverOrders(const QString& field) const {
    const db::Dataset& rows = dm_.qryProducts;
    const int f = rows.fieldIndex(field);
    if (f < 0)
        return false;
    const db::ProductColumn* column = db::findProductColumn(field);
    // The prices are calculated, but ordered by the price they are calculated from.
    return !rows.field(f).calculated || (column && column->priceOrder);
}

bool ProductListPresenter::reorder(const std::vector<SortMark>& marks) {
    db::Dataset& rows = dm_.qryProducts;
    if (marks.empty() || !rows.isOpen())
        return false;
    // A few search hits are ordered by the column among themselves, in memory, as a list of a
    // calculated column is; many are read along the column's index, keeping the hits.
    if (const auto& hits = dm_.productsQuery().searchHits;
        hits && !db::hitsOrderedAlongColumns(*hits->found))
        return false;
    // A calculated column is unknown to the server: such a list is sorted in memory.
    for (const SortMark& m : marks)
        if (!serverOrders(m.field))
            return false;
    db::ProductQuery query = dm_.productsQuery();
    query.orderBy = marks[0].field;
    query.orderDescending = !marks[0].ascending;
    query.thenBy.clear();
    for (size_t i = 1; i < marks.size(); ++i)
        query.thenBy.push_back({marks[i].field, marks[i].ascending});
    const std::optional<int> current = currentProductId();
    // The product stays current when it lies among as many rows as the list had read; the
    // new order is not read any further for it.
    const int within = std::max(rows.recordCount() - rows.unreadRows(), rows.batchSize());
    BusyCursor busy;
    open(query);
    if (current)
        moveToProduct(*current, within);
    return true;
}

void ProductListPresenter::reopenKeepingCurrent() {
    db::Dataset& rows = dm_.qryProducts;
    if (!rows.isOpen())
        return;
    const std::optional<int> current = currentProductId();
    BusyCursor busy;
    rows.reopen();
    emit listOpened();
    if (current)
        moveToProduct(*current);
}

bool ProductListPresenter::showsWholeGroup() const {
    const db::ProductQuery& shown = dm_.productsQuery();
    return dm_.qryProducts.isOpen() && !shown.productId && !shown.typeAhead && !shown.searchHits &&
           shown.namePrefix.isEmpty();
}

QString ProductListPresenter::emptyListHint() const {
    if (!dm_.qryProducts.isOpen())
        return {};
    const db::ProductQuery& shown = dm_.productsQuery();
    if (shown.typeAhead || shown.searchHits || !shown.namePrefix.isEmpty())
        return QString::fromUtf8("ничего не найдено");
    if (shown.groupId)
        return QString::fromUtf8("В этой группе нет товаров.\nВыберите подгруппу в дереве слева.");
    return {};
}

int ProductListPresenter::currentRow() const {
    return dm_.qryProducts.isOpen() ? dm_.qryProducts.recNo() : -1;
}

std::optional<int> ProductListPresenter::currentProductId() const {
    if (currentRow() < 0)
        return std::nullopt;
    const db::DbValue id = dm_.qryProducts.value(ProductId);
    if (id.isNull())
        return std::nullopt;
    return id.toInt();
}

void ProductListPresenter::moveTo(int row) {
    if (dm_.qryProducts.isOpen())
        dm_.qryProducts.moveTo(row);
}

void ProductListPresenter::moveToFirst() {
    db::Dataset& rows = dm_.qryProducts;
    if (!rows.isOpen())
        return;
    if (rows.unreadRows() == 0) {
        rows.first();
        return;
    }
    open(dm_.productsQuery());
}

void ProductListPresenter::moveToLast() {
    db::Dataset& rows = dm_.qryProducts;
    if (!rows.isOpen())
        return;
    const db::ProductQuery& shown = dm_.productsQuery();
    if (rows.canFetchMore() && !shown.orderBy.isEmpty() && shown.first == 0) {
        BusyCursor busy;
        dm_.OpenProductsAtEnd(db::ProductQuery(shown));
        emit listOpened();
        return;
    }
    // Without an order the end is where the rows end: the rest in one read. A list opened
    // at its end is there already.
    rows.fetchMore(std::numeric_limits<int>::max());
    rows.moveTo(rows.recordCount() - 1);
}

bool ProductListPresenter::moveToStart(const QString& field, const QString& text) {
    db::LocateOptions options;
    options.caseInsensitive = true;
    options.partialKey = true;
    return dm_.qryProducts.isOpen() && dm_.qryProducts.locate(field, text, options);
}

bool ProductListPresenter::moveToProduct(int productId, int withinRows) {
    if (!dm_.qryProducts.isOpen())
        return false;
    db::LocateOptions options;
    options.withinRows = withinRows;
    return dm_.qryProducts.locate(ProductId, productId, options);
}

} // namespace vendra::ui
