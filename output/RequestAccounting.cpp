/*
 * Builds two exchange forms of a request in memory: a CommerceML order and a semicolon-separated
 * table. Both walk the document's lines in their given order and send prices and sums through
 * moneyText, which works on integers so that no binary rounding creeps in. The XML keeps the
 * decimal point, while the table uses a comma. The functions share no changing state and leave
 * storing the bytes to the caller.
 */
#include "output/RequestAccounting.h"

#include "db/Win1251.h"

#include <QXmlStreamWriter>

namespace vendra::output {
namespace {

// The currency the request's local prices are in, by its ISO code.
const QString LocalCurrency = QStringLiteral("UAH");

// A cell holding the separator, a quote or a line break is wrapped in quotes with its inner quotes
// doubled: 3" pipe; black becomes "3"" pipe; black". Other text passes unchanged.
QString csvCell(QString text) {
    if (text.contains(u';') || text.contains(u'"') || text.contains(u'\n')) {
        text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        return u'"' + text + u'"';
    }
    return text;
}

} // namespace

QString moneyText(db::Fixed4 money, QChar decimal) {
    // The sign is read after rounding, so a tiny negative amount that rounds to zero prints
    // without a minus.
    const db::Fixed4 kopecks = money.rounded(2);
    const bool negative = kopecks.units < 0;
    // The sign is taken off before dividing, because / and % would otherwise carry it into both
    // parts. Minus 5 kopecks gives 5 / 100 = 0 and 5 % 100 = 5, padded to "05", hence "-0.05".
    const std::int64_t magnitude = negative ? -kopecks.units : kopecks.units;
    const std::int64_t cents = magnitude / (db::Fixed4::Scale / 100);
    return (negative ? QStringLiteral("-") : QString()) + QString::number(cents / 100) + decimal +
           QString::number(cents % 100).rightJustified(2, u'0');
}

QByteArray requestCommerceMl(const RequestDocument& document, const QDateTime& made) {
    const db::RequestHeader& h = document.header;
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("КоммерческаяИнформация"));
    // The root's start tag is still open here, so this and the two attributes below land in it;
    // they must precede the first child element.
    xml.writeDefaultNamespace(QStringLiteral("urn:1C.ru:commerceml_2"));
    xml.writeAttribute(QStringLiteral("ВерсияСхемы"), QStringLiteral("2.08"));
    // The first 19 characters are the date and time to the second, as in 2026-03-02T14:05:09; a
    // zone suffix such as Z or +02:00 is cut off.
    xml.writeAttribute(QStringLiteral("ДатаФормирования"), made.toString(Qt::ISODate).left(19));
    xml.writeStartElement(QStringLiteral("Документ"));
    xml.writeTextElement(QStringLiteral("Ид"), QString::number(h.id));
    xml.writeTextElement(QStringLiteral("Номер"), h.number);
    xml.writeTextElement(QStringLiteral("Дата"), h.date.toString(Qt::ISODate));
    xml.writeTextElement(QStringLiteral("ХозОперация"), QStringLiteral("Заказ товара"));
    xml.writeTextElement(QStringLiteral("Роль"), QStringLiteral("Покупатель"));
    xml.writeTextElement(QStringLiteral("Валюта"), LocalCurrency);
    // The sums are already in the document's currency, so the rate is 1.
    xml.writeTextElement(QStringLiteral("Курс"), QStringLiteral("1"));
    xml.writeTextElement(QStringLiteral("Сумма"), moneyText(h.total));
    xml.writeStartElement(QStringLiteral("Контрагенты"));
    // An empty id leaves out the Ид element altogether, which is how the supplier is written
    // below.
    const auto party = [&xml](const QString& id, const QString& name, const char* role) {
        xml.writeStartElement(QStringLiteral("Контрагент"));
        if (!id.isEmpty())
            xml.writeTextElement(QStringLiteral("Ид"), id);
        xml.writeTextElement(QStringLiteral("Наименование"), name);
        xml.writeTextElement(QStringLiteral("Роль"), QString::fromUtf8(role));
        xml.writeEndElement();
    };
    party(document.customerCode.trimmed(), document.customer.trimmed(), "Покупатель");
    party(QString(), document.supplier.trimmed(), "Продавец");
    xml.writeEndElement(); // Контрагенты
    // Tested after trimming, so a note of blanks adds no element.
    if (!h.note.trimmed().isEmpty())
        xml.writeTextElement(QStringLiteral("Комментарий"), h.note.trimmed());
    xml.writeStartElement(QStringLiteral("Товары"));
    for (const db::RequestLine& line : document.lines) {
        xml.writeStartElement(QStringLiteral("Товар"));
        xml.writeTextElement(QStringLiteral("Ид"), QString::number(line.productId));
        xml.writeTextElement(QStringLiteral("Артикул"), line.code);
        xml.writeTextElement(QStringLiteral("Наименование"), line.name);
        xml.writeStartElement(QStringLiteral("БазоваяЕдиница"));
        // The attribute has to come before the text, which closes the start tag.
        xml.writeAttribute(QStringLiteral("НаименованиеПолное"), line.unit);
        xml.writeCharacters(line.unit);
        xml.writeEndElement();
        xml.writeTextElement(QStringLiteral("ЦенаЗаЕдиницу"), moneyText(line.price));
        xml.writeTextElement(QStringLiteral("Количество"), line.quantity.toString());
        xml.writeTextElement(QStringLiteral("Сумма"), moneyText(line.total));
        xml.writeEndElement(); // Товар
    }
    xml.writeEndElement(); // Товары
    xml.writeEndElement(); // Документ
    xml.writeEndElement(); // КоммерческаяИнформация
    xml.writeEndDocument();
    return bytes;
}

// The table is assembled as Unicode text with CRLF line ends and encoded once at the end.
QByteArray requestCsv(const RequestDocument& document) {
    QString text = QStringLiteral("Код;Наименование;Ед. изм.;Количество;Цена;Сумма\r\n");
    for (const db::RequestLine& line : document.lines) {
        QString quantity = line.quantity.toString();
        // Number cells go in without csvCell: their decimal comma does not clash with the ';'
        // separator.
        quantity.replace(u'.', u',');
        text += QStringList{csvCell(line.code),          csvCell(line.name),
                            csvCell(line.unit),          quantity,
                            moneyText(line.price, u','), moneyText(line.total, u',')}
                    .join(u';') +
                QStringLiteral("\r\n");
    }
    // Five separators make six cells, as in the title row: an empty code, the word in the name
    // column, three empty cells, and the total under Сумма.
    text += QStringLiteral(";Итого;;;;") + moneyText(document.header.total, u',') +
            QStringLiteral("\r\n");
    return db::toWin1251(text);
}

} // namespace vendra::output
