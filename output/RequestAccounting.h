#pragma once

#include "output/RequestPrint.h"

#include <QByteArray>
#include <QDateTime>

namespace vendra::output {

// The request as an order document an accounting program loads: CommerceML 2
// (КоммерческаяИнформация → Документ, ХозОперация "Заказ товара"), the customer as the buyer
// and the supplier as the seller among Контрагенты, each line with its code, name, unit,
// quantity, price and sum. UTF-8; `made` is the document's ДатаФормирования.
QByteArray requestCommerceMl(const RequestDocument& document, const QDateTime& made);

// The request's lines as a Windows-1251 text table with ';' between cells and a decimal comma,
// a title row first and a total row last: what a spreadsheet opens by a double click.
QByteArray requestCsv(const RequestDocument& document);

// A money sum as the documents write it: "1234.50" (`decimal` between the whole and the
// kopecks).
QString moneyText(db::Fixed4 money, QChar decimal = u'.');

} // namespace vendra::output
