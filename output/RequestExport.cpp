/*
 * Maps a request's lines to typed workbook cells. The position of a column in columns() is the
 * number value() switches on, 0 to 7, so a change of order in one must be made in the other. A
 * column outside that range gives a default-constructed value.
 */
#include "RequestExport.h"

namespace vendra::output {

std::vector<ExportColumn> RequestLinesExport::columns() const {
    auto title = [](const char* utf8) { return QString::fromUtf8(utf8); };
    using db::FieldKind;
    return {{title("Код"), FieldKind::Text, 25},
            {title("Наименование"), FieldKind::Text, 30},
            {title("Ед. изм."), FieldKind::Text, 10},
            {title("В упаковке"), FieldKind::Decimal, 10},
            {title("Количество"), FieldKind::Decimal, 10},
            {title("Цена"), FieldKind::Currency, 12},
            {title("Цена, евро"), FieldKind::Currency, 12},
            {title("Сумма"), FieldKind::Currency, 14}};
}

db::DbValue RequestLinesExport::value(int row, int column) const {
    // at() throws std::out_of_range past the last line; a negative row becomes a huge index and
    // throws too.
    const db::RequestLine& line = lines_.at(static_cast<std::size_t>(row));
    switch (column) {
    case 0:
        return line.code;
    case 1:
        return line.name;
    case 2:
        return line.unit;
    case 3:
        return line.inPack.units > 0 ? db::DbValue(line.inPack) : db::DbValue();
    case 4:
        return line.quantity;
    case 5:
        return line.price;
    case 6:
        return line.priceEuro ? db::DbValue(*line.priceEuro) : db::DbValue();
    case 7:
        return line.total;
    default:
        return {};
    }
}

} // namespace vendra::output
