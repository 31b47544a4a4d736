#pragma once

#include "db/RequestBook.h"

#include <QAbstractTableModel>
#include <functional>
#include <vector>

namespace vendra::ui {

// The lines of one request as a table: code, name, unit, pack size, quantity, price, euro
// price, line total. The quantity of a draft is edited in place and written at once, rounded
// up to whole packs; a quantity above the product's stock is drawn in a warning colour.
class RequestLinesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Code, Name, Unit, Pack, Quantity, Price, PriceEuro, Total, ColumnCount };

    explicit RequestLinesModel(db::RequestBook& book, QObject* parent = nullptr);

    // Shows the request's lines as stored now; 0 shows none.
    void load(int requestId);
    int requestId() const { return requestId_; }
    const std::vector<db::RequestLine>& lines() const { return lines_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    static QColor warningColour();

signals:
    // A quantity was written; `note` tells when it was rounded to the pack, else is empty.
    void quantityWritten(const QString& note);
    void failed(const QString& text);

private:
    db::RequestBook& book_;
    int requestId_ = 0;
    bool editable_ = false;
    std::vector<db::RequestLine> lines_;
};

} // namespace vendra::ui
