/*
 * Describes the product list's columns in one table and derives from it the dataset's calculated
 * fields and display formats. It also builds the SQL of the indexes that order PRODUCTS, either by
 * a column with its collation or by a price expression made from the factors.
 * keepPriceOrderIndexes compares the price expression stored in the database with the present one
 * and replaces an index that differs, so any change to the text of priceOrderExpression beyond
 * blanks and case makes its next run rebuild them.
 */
#include "ProductColumns.h"

#include "CatalogueDb.h"
#include "Dataset.h"
#include "ProductChanges.h"
#include "Statement.h"

namespace vendra::db {

namespace {

constexpr Qt::Alignment Right = Qt::AlignRight;
constexpr const char* Russian = "PXW_CYRL";

} // namespace

// Built on the first call and kept until the program ends, so pointers from findProductColumn stay
// valid. The initialisers must follow the member order of ProductColumn, as C++ requires of
// designated ones.
const std::vector<ProductColumn>& productColumns() {
    using Look = ProductColumnLook;
    // Money, quantities and the calculated marks line up on the right.
    static const std::vector<ProductColumn> columns{
        {.field = "NAME",
         .title = "Код",
         .width = 90,
         .sortable = true,
         .collation = Russian,
         .indexed = true,
         .code = true},
        {.field = "SHORTCODE",
         .title = "Оригинальный код",
         .width = 60,
         .sortable = true,
         .collation = Russian,
         .indexed = true,
         .code = true},
        {.field = "FULLNAME",
         .title = "Наименование",
         .width = 60,
         .sortable = true,
         .collation = Russian,
         .indexed = true,
         .stretch = true},
        {.field = "DESCRIPTION",
         .title = "Описание",
         .width = 103,
         .sortable = true,
         .collation = Russian,
         .indexed = true},
        {.field = "RAZMER",
         .title = "Размер",
         .width = 83,
         .sortable = true,
         .collation = Russian,
         .indexed = true},
        {.field = "UNITNAME", .title = "Ед. изм.", .width = 45},
        {.field = "PRICE_RETAIL_GRN",
         .title = "Цена",
         .alignment = Right,
         .format = "#,###0.00",
         .sortable = true,
         .calculated = true,
         .priceOrder = true,
         .bold = true,
         .look = Look::Price},
        {.field = "PRICE_RETAIL_EURO",
         .title = "Цена, евро",
         .alignment = Right,
         .format = "#,###0.00",
         .sortable = true,
         .calculated = true,
         .priceOrder = true,
         .bold = true,
         .look = Look::EuroPrice},
        // The mostly short columns are as wide as their titles (and values), so that the
        // free width goes to the name.
        {.field = "IN_PACK",
         .title = "В упаковке",
         .width = 40,
         .alignment = Right,
         .format = "#,###0.##",
         .sortable = true,
         .indexed = true},
        {.field = "FLAG_PICTURE", .title = "Картинка", .width = 20, .alignment = Right},
        {.field = "REQUESTED",
         .title = "В заявке",
         .width = 40,
         .alignment = Right,
         .format = "#,###0.##",
         .calculated = true,
         .bold = true},
        // What the last catalogue package changed (ProductChanges.h).
        {.field = "CHANGE_KIND",
         .title = "Изменение",
         .width = 70,
         .alignment = Right,
         .sortable = true,
         .calculated = true,
         .words = productChangeWord},
        {.field = "CHANGE_PERCENT",
         .title = "Изменение цены, %",
         .width = 70,
         .alignment = Right,
         .format = "#,##0.00",
         .sortable = true,
         .calculated = true},
    };
    return columns;
}

// Ignores case and returns null for a field that is not in the table, so callers must check.
const ProductColumn* findProductColumn(QStringView field) {
    for (const ProductColumn& column : productColumns())
        if (field.compare(QLatin1StringView(column.field), Qt::CaseInsensitive) == 0)
            return &column;
    return nullptr;
}

void addProductColumns(Dataset& dataset, const QStringList& fields) {
    for (const ProductColumn& column : productColumns()) {
        // An empty list stands for every column.
        if (!fields.isEmpty() && !fields.contains(column.name(), Qt::CaseInsensitive))
            continue;
        const QString format = QString::fromLatin1(column.format);
        // A calculated field is added even without a format, as CHANGE_KIND is; a stored column is
        // touched only to set its format, so UNITNAME gets nothing here.
        if (column.calculated)
            dataset.addCalculatedField(column.name(), format);
        else if (!format.isEmpty())
            dataset.setDisplayFormat(column.name(), format);
    }
}

// NAME gives IX_PRODUCTS_NAME_ORDER and, descending, IX_PRODUCTS_NAME_DESC. The collation is not
// part of the name, so an index made with another collation would be called the same.
QString orderIndexName(const ProductColumn& column, bool descending) {
    return QStringLiteral("IX_PRODUCTS_%1_%2")
        .arg(column.name(), descending ? QStringLiteral("DESC") : QStringLiteral("ORDER"));
}

// Gives (NAME COLLATE PXW_CYRL), or (IN_PACK) for a column without a collation. The engine uses a
// computed index only for a query with the same expression, so changing one without the other
// loses the index.
QString orderIndexExpression(const ProductColumn& column) {
    const QString collation = QString::fromLatin1(column.collation);
    return u'(' + column.name() +
           (collation.isEmpty() ? QString() : QStringLiteral(" COLLATE ") + collation) + u')';
}

QString orderIndexSql(const ProductColumn& column, bool descending) {
    return QStringLiteral("CREATE %1INDEX %2 ON PRODUCTS COMPUTED BY %3")
        .arg(descending ? QStringLiteral("DESCENDING ") : QString(),
             orderIndexName(column, descending), orderIndexExpression(column));
}

namespace {

// A factor as the engine reads a double precision literal: "1.2E0".
QString factorLiteral(Fixed4 factor) {
    // Without the exponent the engine would read 1.2 as an exact numeric and calculate with a
    // fixed number of decimals.
    return factor.toString() + QStringLiteral("E0");
}

// The engine's kept source of an expression, compared without its blanks and case.
QString comparable(QString source) {
    // Blanks are dropped wherever they stand, which suits the price expression because it holds no
    // quoted text.
    source.remove(u' ');
    source.remove(u'\n');
    source.remove(u'\r');
    source.remove(u'\t');
    return source.toUpper();
}

} // namespace

// Follows the factor choice of computeProductPrices: id -5 has MOD -2 and positive remainder 1, so
// it divides by factors[1]; id -4 has MOD -1 and remainder 2, and falls to ELSE. The rate is left
// out, as a positive one scales all prices alike and keeps their order. The discount is left out
// too, so the order is that of undiscounted prices.
QString priceOrderExpression(const PriceFactors& factors, const QString& alias) {
    const QString a = alias.isEmpty() ? QString() : alias + u'.';
    const QString price = a + QStringLiteral("PRICE_RETAIL");
    // MOD keeps the dividend's sign; a negative id takes the factor of its positive remainder
    // as the program's price rule does.
    return QStringLiteral("(CASE MOD(%1ID_PRODUCT, 3) WHEN 0 THEN %2 * %3 WHEN 1 THEN %2 / %4 "
                          "WHEN -2 THEN %2 / %4 ELSE %2 * %5 END)")
        .arg(a, price, factorLiteral(factors[0]), factorLiteral(factors[1]),
             factorLiteral(factors[2]));
}

QString priceOrderIndexName(bool descending) {
    return descending ? QStringLiteral("IX_PRODUCTS_PRICE_DESC")
                      : QStringLiteral("IX_PRODUCTS_PRICE_ORDER");
}

QString priceOrderIndexSql(const PriceFactors& factors, bool descending) {
    return QStringLiteral("CREATE %1INDEX %2 ON PRODUCTS COMPUTED BY %3")
        .arg(descending ? QStringLiteral("DESCENDING ") : QString(),
             priceOrderIndexName(descending), priceOrderExpression(factors));
}

// Returns true when at least one index was made. With a factor of zero or below it returns before
// touching the database and leaves any existing indexes as they are.
bool keepPriceOrderIndexes(CatalogueDb& database, const PriceFactors& factors) {
    for (const Fixed4 factor : factors)
        if (factor.units <= 0)
            return false; // no price rule to order by
    bool made = false;
    for (const bool descending : {false, true}) {
        const QString name = priceOrderIndexName(descending);
        QString kept;
        bool exists = false;
        {
            // The engine keeps the source as a text blob; the cast fetches it as a plain string,
            // so the expression must stay within 1000 characters.
            Statement s(database.readTransaction(),
                        QStringLiteral("select cast(rdb$expression_source as varchar(1000)) "
                                       "from rdb$indices where rdb$index_name = ?"));
            s.setParam(0, name);
            s.execute();
            if (s.fetch()) {
                exists = true;
                kept = s.value(0).toString();
            }
            s.close();
        }
        if (exists && comparable(kept) == comparable(priceOrderExpression(factors)))
            continue;
        // The factors of an earlier build: the index orders by other prices than the list's.
        database.write([&](WriteWork& work) {
            if (exists)
                Statement(work.transaction(), QStringLiteral("DROP INDEX ") + name).execute();
        });
        // A write of its own after the drop, since the new index takes the dropped one's name. If
        // it fails, a later call finds the name missing and creates the index then.
        database.write([&](WriteWork& work) {
            Statement(work.transaction(), priceOrderIndexSql(factors, descending)).execute();
        });
        made = true;
    }
    return made;
}

} // namespace vendra::db
