/*
 * Turns a request into the text file sent to the supplier, reads back its header line, and makes
 * and checks the key that identifies the request. The writer replaces separators inside text
 * fields, which lets the reader rely on a fixed number of fields.
 */
#include "RequestFile.h"

#include "db/Win1251.h"

#include <QRegularExpression>
#include <QStringList>

namespace vendra::update {
namespace {

// A text field: no field separator and no line break inside it.
QString field(QString text) {
    for (QChar& c : text) {
        if (c == u'|' || c == u'\r' || c == u'\n')
            c = u' ';
    }
    return text.trimmed();
}

// Only ASCII passes, unlike QChar::isLetterOrNumber: a Cyrillic letter would make a key that
// isRequestKey rejects.
QString digitsAndLetters(const QString& text) {
    QString result;
    for (const QChar c : text) {
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
            result += c;
    }
    return result;
}

} // namespace

// A product without a euro price still gets its field, left empty, so the name stays sixth.
QByteArray requestFileText(const QString& customerCode, const db::RequestHeader& header,
                           const std::vector<db::RequestLine>& lines) {
    QStringList text;
    text << QStringList{field(customerCode),
                        field(header.number),
                        header.date.toString(QStringLiteral("dd.MM.yyyy")),
                        header.rate.toString(),
                        header.total.toString(),
                        header.totalEuro.toString(),
                        QString::number(lines.size()),
                        field(header.note)}
                .join(u'|');
    for (const db::RequestLine& line : lines)
        text << QStringList{QString::number(line.productId),
                            field(line.code),
                            line.quantity.toString(),
                            line.price.toString(),
                            line.priceEuro ? line.priceEuro->toString() : QString(),
                            field(line.name)}
                    .join(u'|');
    return db::toWin1251(text.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// Text without a line feed is taken whole as the header. Exactly eight fields and a whole number
// as the line count are required; the other fields are returned unchecked, as text.
std::optional<RequestFileHeader> readRequestFileHeader(const QByteArray& text) {
    const qsizetype end = text.indexOf('\n');
    QString line = db::fromWin1251(end < 0 ? text : text.left(end));
    if (line.endsWith(u'\r'))
        line.chop(1);
    const QStringList f = line.split(u'|');
    bool ok = false;
    if (f.size() != 8)
        return std::nullopt;
    RequestFileHeader h{f[0], f[1], f[2], f[3], f[4], f[5], f[6].toInt(&ok), f[7]};
    if (!ok)
        return std::nullopt;
    return h;
}

// Customer "12/345" with request "7-A" gives "12345-7A-" and the date's eight digits. A customer
// number with nothing usable becomes "0", while an empty request number stays empty and leaves two
// hyphens together.
QString requestKey(const QString& customerCode, const db::RequestHeader& header) {
    QString code = digitsAndLetters(customerCode).left(30);
    if (code.isEmpty())
        code = QStringLiteral("0");
    return QStringLiteral("%1-%2-%3")
        .arg(code, digitsAndLetters(header.number).left(10),
             header.date.toString(QStringLiteral("yyyyMMdd")));
}

bool isRequestKey(const QString& key) {
    // The limits mirror requestKey: 1 to 30 characters, 0 to 10, then eight digits. Change both
    // together.
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9A-Za-z]{1,30}-[0-9A-Za-z]{0,10}-[0-9]{8}$"));
    return pattern.match(key).hasMatch();
}

} // namespace vendra::update
