/*
 * Shows one request's lines as a table and writes edited quantities straight to the book. load()
 * takes a copy of the lines and of the request's editable state, and data() and flags() answer
 * from that copy. An edit runs through setData(): the text is parsed, the book stores the quantity
 * it settles on, and the lines are read again. The result is reported by quantityWritten() or
 * failed().
 */
#include "ui/request/RequestLinesModel.h"

#include "app/DecimalSeparator.h"
#include "db/DisplayFormat.h"
#include "output/RequestPrint.h"

#include <QColor>
#include <QFont>

namespace vendra::ui {
namespace {

const QString& MoneyMask = output::RequestMoneyMask;
const QString& QuantityMask = output::RequestQuantityMask;

// One title for each value of Column before ColumnCount, in the same order; a new column needs its
// title here, as headerData() indexes this array by section.
const char* const Titles[] = {"Код",        "Наименование", "Ед. изм.",   "В упаковке",
                              "Количество", "Цена",         "Цена, евро", "Сумма"};

} // namespace

RequestLinesModel::RequestLinesModel(db::RequestBook& book, QObject* parent)
    : QAbstractTableModel(parent), book_(book) {}

QColor RequestLinesModel::warningColour() {
    return QColor(255, 190, 150);
}

void RequestLinesModel::load(int requestId) {
    beginResetModel();
    requestId_ = requestId;
    // The state is read only here, so after the request's state changes, load() must run again for
    // the quantity cells to open or close for editing.
    editable_ = requestId > 0 && book_.header(requestId).editable();
    lines_ = requestId > 0 ? book_.lines(requestId) : std::vector<db::RequestLine>{};
    endResetModel();
}

int RequestLinesModel::rowCount(const QModelIndex& parent) const {
    // A table's cells have no children, so a valid parent has no rows; Qt's models expect this.
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

int RequestLinesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant RequestLinesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const db::RequestLine& line = lines_[static_cast<std::size_t>(index.row())];
    const int column = index.column();
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (column) {
        case Code:
            return line.code;
        case Name:
            return line.name;
        case Unit:
            return line.unit;
        case Pack:
            // A pack size of zero or less is shown as an empty cell.
            return line.inPack.units > 0 ? db::formatFixed(line.inPack, QuantityMask) : QString();
        case Quantity:
            // The editor gets the plain number without the display mask, since its text comes back
            // to setData() to be parsed.
            return role == Qt::EditRole ? line.quantity.toString()
                                        : db::formatFixed(line.quantity, QuantityMask);
        case Price:
            return db::formatFixed(line.price, MoneyMask);
        case PriceEuro:
            return line.priceEuro ? db::formatFixed(*line.priceEuro, MoneyMask) : QString();
        case Total:
            return db::formatFixed(line.total, MoneyMask);
        default:
            return {};
        }
    }
    // The columns from the pack size on hold numbers. This relies on the order of Column: a text
    // column placed after Pack would be aligned right as well.
    if (role == Qt::TextAlignmentRole && column >= Pack)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    // A line without a known stock is never marked. With a stock of 5, a quantity of 5 stays plain
    // and 6 gets the colour, and the tooltip below under the same condition.
    if (role == Qt::BackgroundRole && column == Quantity && line.stock &&
        line.quantity > *line.stock)
        return warningColour();
    if (role == Qt::ToolTipRole && column == Quantity && line.stock && line.quantity > *line.stock)
        return QString::fromUtf8("Больше, чем на складе (%1)")
            .arg(db::formatFixed(*line.stock, QuantityMask));
    // Products no longer in the catalogue are greyed in all columns.
    if (role == Qt::ForegroundRole && !line.inCatalogue)
        return QColor(Qt::gray);
    if (role == Qt::FontRole && column == Total) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    return {};
}

QVariant RequestLinesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < ColumnCount)
        return QString::fromUtf8(Titles[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags RequestLinesModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (editable_ && index.column() == Quantity)
        f |= Qt::ItemIsEditable;
    return f;
}

// Returning false tells the view that nothing was written; the stored lines stay as they were, so
// the cell shows its old quantity again.
bool RequestLinesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.column() != Quantity || !editable_)
        return false;
    const std::optional<db::Fixed4> wanted = app::ParseTypedNumber(value.toString());
    if (!wanted) {
        emit failed(QString::fromUtf8("\"%1\" не является количеством.").arg(value.toString()));
        return false;
    }
    // This reference points into lines_, so it must not be used once the vector is replaced below.
    const db::RequestLine& line = lines_[static_cast<std::size_t>(index.row())];
    try {
        const db::PackFit fit = book_.setQuantity(requestId_, line.productId, *wanted);
        lines_ = book_.lines(requestId_); // the same lines, in the same order
        // All cells are announced because all lines were read again. dataChanged() cannot tell the
        // views of added or removed rows, so the row count has to stay the same here.
        emit dataChanged(this->index(0, 0), this->index(rowCount() - 1, ColumnCount - 1));
        // The signal is sent after each successful write. If 12 was typed and the book settled on
        // 20, the note names both numbers; if the quantity was kept, the note is empty.
        emit quantityWritten(fit.rounded ? QString::fromUtf8("Количество %1 округлено до целой "
                                                             "упаковки: %2")
                                               .arg(db::formatFixed(*wanted, QuantityMask),
                                                    db::formatFixed(fit.quantity, QuantityMask))
                                         : QString());
        return true;
    } catch (const db::RequestError& e) {
        emit failed(e.text());
        return false;
    }
}

} // namespace vendra::ui
