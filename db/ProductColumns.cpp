#include "ProductColumns.h"

#include "Dataset.h"

namespace vendra::db {

namespace {

constexpr Qt::Alignment Right = Qt::AlignRight;
constexpr const char* Russian = "PXW_CYRL";

} // namespace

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
         .calculated = true,
         .bold = true,
         .look = Look::Price},
        {.field = "PRICE_RETAIL_EURO",
         .title = "Цена, евро",
         .alignment = Right,
         .format = "#,###0.00",
         .calculated = true,
         .bold = true,
         .look = Look::EuroPrice},
        {.field = "IN_PACK", .title = "В упаковке", .alignment = Right, .format = "#,###0.##"},
        {.field = "FLAG_PICTURE", .title = "Картинка", .alignment = Right},
        {.field = "REQUESTED",
         .title = "В заявке",
         .width = 55,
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
         .calculated = true},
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

const ProductColumn* findProductColumn(QStringView field) {
    for (const ProductColumn& column : productColumns())
        if (field.compare(QLatin1StringView(column.field), Qt::CaseInsensitive) == 0)
            return &column;
    return nullptr;
}

void addProductColumns(Dataset& dataset, const QStringList& fields) {
    for (const ProductColumn& column : productColumns()) {
        if (!fields.isEmpty() && !fields.contains(column.name(), Qt::CaseInsensitive))
            continue;
        const QString format = QString::fromLatin1(column.format);
        if (column.calculated)
            dataset.addCalculatedField(column.name(), format);
        else if (!format.isEmpty())
            dataset.setDisplayFormat(column.name(), format);
    }
}

QString orderIndexName(const ProductColumn& column, bool descending) {
    return QStringLiteral("IX_PRODUCTS_%1_%2")
        .arg(column.name(), descending ? QStringLiteral("DESC") : QStringLiteral("ORDER"));
}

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

} // namespace vendra::db
