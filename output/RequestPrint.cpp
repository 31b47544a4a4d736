/*
 * Lays a request out on pages and paints it through QPainter, either on a given paged device or
 * into a PDF. paintRequest feeds PageWriter from top to bottom: title and parties, the table, then
 * the totals. PageWriter keeps the vertical position y_, which each piece of output advances, and
 * starts a new page when the next piece does not fit. The painter has to be active before
 * PageWriter is built, because the page size is read from it. Failures of the painter or the
 * device surface as PrintError.
 */
#include "RequestPrint.h"

#include "AmountInWords.h"
#include "db/DisplayFormat.h"

#include <QFontMetrics>
#include <QHash>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <array>

namespace vendra::output {
namespace {

const QString Money = QStringLiteral("#,###0.00");
const QString Quantity = QStringLiteral("#,###0.##");

// The percent is the column's share of the page width; number right-aligns the cell.
struct Column {
    const char* title;
    int percent;
    bool number;
};

// The shares add up to 100, and the order must match the values that cells() returns.
constexpr std::array<Column, 8> Columns{{
    {"№", 5, true},
    {"Код", 12, false},
    {"Наименование", 33, false},
    {"Ед.", 6, false},
    {"Кол-во", 10, true},
    {"Цена", 11, true},
    {"Цена, евро", 11, true},
    {"Сумма", 12, true},
}};

// One row's texts in the order of Columns. A line without a euro price gets an empty cell there,
// not a zero.
std::array<QString, Columns.size()> cells(int number, const db::RequestLine& line) {
    return {QString::number(number),
            line.code,
            line.name,
            line.unit,
            db::formatFixed(line.quantity, Quantity),
            db::formatFixed(line.price, Money),
            line.priceEuro ? db::formatFixed(*line.priceEuro, Money) : QString(),
            db::formatFixed(line.total, Money)};
}

// Lines of text and table rows down the pages.
class PageWriter {
public:
    PageWriter(QPagedPaintDevice& device, QPainter& painter)
        : device_(device), painter_(painter), width_(painter.viewport().width()),
          height_(painter.viewport().height()) {
        regular_ = QFont(QStringLiteral("DejaVu Sans"));
        regular_.setPointSizeF(9);
        bold_ = regular_;
        bold_.setBold(true);
        title_ = bold_;
        title_.setPointSizeF(13);
        // Measured against the device, since a point size covers a different number of pixels at
        // each resolution; screen metrics would misplace the text.
        regularMetrics_ = QFontMetrics(regular_, &device);
        boldMetrics_ = QFontMetrics(bold_, &device);
        // A quarter of the font height is added as leading: a height of 40 gives lines of 50.
        // Table rows use this height in bold as well.
        lineHeight_ = regularMetrics_.height() * 5 / 4;
    }

    // Prints exactly one line: a text wider than the page is cut with an ellipsis, not wrapped.
    void text(const QString& line, const QFont& font) {
        const QFontMetrics metrics(font, &device_);
        const int height = metrics.height() * 5 / 4;
        room(height);
        painter_.setFont(font);
        painter_.drawText(QRect(0, y_, width_, height), Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(line, Qt::ElideRight, width_));
        y_ += height;
    }
    // Needs no page check, because the text or row that follows makes its own.
    void gap() { y_ += lineHeight_ / 2; }

    void tableHead() {
        std::array<QString, Columns.size()> titles;
        for (std::size_t i = 0; i < Columns.size(); ++i)
            titles[i] = QString::fromUtf8(Columns[i].title);
        // Pass the member bold_ itself, not a copy: row() picks its metrics by the font's address.
        row(titles, bold_);
        painter_.drawLine(0, y_, width_, y_);
    }
    // A row; the table's titles come first on a new page.
    void tableRow(const std::array<QString, Columns.size()>& values) {
        // The same test as in room(), made earlier so that the titles can be printed before the
        // row. Left to row(), the page would still break but the titles would not be repeated.
        if (y_ + lineHeight_ > height_) {
            newPage();
            tableHead();
        }
        row(values, regular_);
    }

    const QFont& regular() const { return regular_; }
    const QFont& bold() const { return bold_; }
    const QFont& title() const { return title_; }

private:
    // A piece that ends exactly at the bottom edge still fits.
    void room(int height) {
        if (y_ + height > height_)
            newPage();
    }
    void newPage() {
        if (!device_.newPage())
            throw PrintError("cannot start a new page");
        y_ = 0;
    }
    void row(const std::array<QString, Columns.size()>& values, const QFont& font) {
        room(lineHeight_);
        if (painter_.font() != font)
            painter_.setFont(font);
        // Plain text runs at a point: much cheaper than laying out each cell in a rectangle.
        const QFontMetrics& metrics = &font == &bold_ ? boldMetrics_ : regularMetrics_;
        const int pad = metrics.averageCharWidth() / 2;
        // Centres the text in the line: with a line of 50, an ascent of 30 and a descent of 10 the
        // baseline lies 35 below y_, leaving 5 above and 5 below.
        const int baseline = y_ + (lineHeight_ + metrics.ascent() - metrics.descent()) / 2;
        int x = 0;
        for (std::size_t i = 0; i < Columns.size(); ++i) {
            // Division rounds down, so 33 percent of 2126 is 701, and the last column may end a
            // few pixels short of the page edge.
            const int w = width_ * Columns[i].percent / 100;
            const int room = w - 2 * pad;
            QString cell = values[i];
            int advance = charWidths(metrics, cell);
            if (advance > room) {
                cell = metrics.elidedText(cell, Qt::ElideRight, room);
                // Measured again because right alignment below needs the width of the shortened
                // text.
                advance = metrics.horizontalAdvance(cell);
            }
            // drawText at a point takes the left end of the baseline, so a number starts its own
            // width before the right padding: x 1000, w 200, pad 5 and advance 80 give 1115.
            painter_.drawText(QPoint(Columns[i].number ? x + w - pad - advance : x + pad, baseline),
                              cell);
            x += w;
        }
        y_ += lineHeight_;
    }

    // The width of a text as the sum of its characters' advances, each measured once: for
    // the numbers of a row (whose digits do not kern) it is exact, and it decides whether a
    // text must be cut without shaping every cell twice.
    int charWidths(const QFontMetrics& metrics, const QString& text) {
        // Chosen by address, one cache per font; widths of the two fonts must not mix, as bold
        // characters can be wider.
        QHash<QChar, int>& widths = &metrics == &boldMetrics_ ? boldWidths_ : regularWidths_;
        int sum = 0;
        for (const QChar c : text) {
            auto it = widths.constFind(c);
            if (it == widths.constEnd())
                it = widths.insert(c, metrics.horizontalAdvance(c));
            sum += *it;
        }
        return sum;
    }

    QHash<QChar, int> regularWidths_;
    QHash<QChar, int> boldWidths_;
    QPagedPaintDevice& device_;
    QPainter& painter_;
    int width_;
    int height_;
    int y_ = 0;
    int lineHeight_ = 0;
    QFont regular_;
    QFont bold_;
    QFont title_;
    // QFontMetrics has no default constructor, hence these initial values, which the constructor
    // replaces with device metrics. The fonts must stay declared above, since members are
    // initialised in order of declaration.
    QFontMetrics regularMetrics_{regular_};
    QFontMetrics boldMetrics_{bold_};
};

} // namespace

QString requestTitle(const db::RequestHeader& header) {
    // Both values go in with one arg() call, so a "%2" inside the number would not be taken for
    // the date's place.
    return QStringLiteral("Заявка № %1 от %2")
        .arg(header.number, header.date.toString(QStringLiteral("dd.MM.yyyy")));
}

void paintRequest(QPagedPaintDevice& device, const RequestDocument& document) {
    QPainter painter;
    if (!painter.begin(&device))
        throw PrintError("cannot start printing");
    PageWriter page(device, painter);
    const db::RequestHeader& h = document.header;
    page.text(requestTitle(h), page.title());
    page.gap();
    page.text(QStringLiteral("Поставщик: %1").arg(document.supplier), page.regular());
    QString customer = QStringLiteral("Заказчик: %1").arg(document.customer);
    // Appended after arg() has run, so percent signs in the customer's name cannot disturb the
    // code's placeholder.
    if (!document.customerCode.isEmpty())
        customer += QStringLiteral(" (клиент № %1)").arg(document.customerCode);
    page.text(customer, page.regular());
    page.text(
        QStringLiteral("Курс евро: %1").arg(db::formatFixed(h.rate, QStringLiteral("0.0000"))),
        page.regular());
    if (h.state == db::RequestState::Sent)
        page.text(QStringLiteral("Отправлена %1, квитанция № %2")
                      .arg(h.sentAt.toString(QStringLiteral("dd.MM.yyyy HH:mm")), h.receipt),
                  page.regular());
    page.gap();
    // Printed even when the request has no lines; the numbering below starts at 1.
    page.tableHead();
    int number = 0;
    for (const db::RequestLine& line : document.lines)
        page.tableRow(cells(++number, line));
    page.gap();
    page.text(QStringLiteral("Итого: %1 грн.").arg(db::formatFixed(h.total, Money)), page.bold());
    page.text(QStringLiteral("Итого в евро: %1").arg(db::formatFixed(h.totalEuro, Money)),
              page.bold());
    page.text(QStringLiteral("Сумма прописью: %1").arg(AmountInWordsRus(h.total.toDouble())),
              page.regular());
    if (!h.note.isEmpty())
        page.text(QStringLiteral("Примечание: %1").arg(h.note), page.regular());
    // Ended explicitly so that a failure can be reported; the painter's destructor would end the
    // painting without telling anyone.
    if (!painter.end())
        throw PrintError("cannot finish printing");
}

void writeRequestPdf(const RequestDocument& document, const QString& path) {
    QPdfWriter writer(path);
    // Set before painting starts, because PageWriter takes its pixel sizes from it: 180 mm between
    // the A4 margins is about 2126 pixels at 300 dpi.
    writer.setResolution(300);
    writer.setTitle(requestTitle(document.header));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
    paintRequest(writer, document);
}

} // namespace vendra::output
