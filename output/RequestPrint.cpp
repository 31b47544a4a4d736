/*
 * Lays a request out on pages with QPainter and saves printouts as new files. paintRequest feeds a
 * PageWriter, which fixes the column widths from the document's lines up front, then sets
 * paragraphs and rows as SetText blocks and moves a cursor down the page, breaking when a block
 * does not fit. SetText measures through FontOnPage in device pixels, so heights are known before
 * anything is drawn. The file functions wrap their output in a NewFile, which claims the name
 * first and deletes the file on destruction unless keep() succeeded; an exception during painting
 * therefore leaves no partial file.
 */
#include "RequestPrint.h"

#include "AmountInWords.h"
#include "db/DisplayFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QStringList>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace vendra::output {
namespace {

const QString& Money = RequestMoneyMask;
const QString& Quantity = RequestQuantityMask;

// `number` sets a column's title and values flush right; the others are flush left.
struct Column {
    const char* title;
    bool number;
};

// cells() fills its array by position, so a change of order here must be made there too, and in
// the two indexes below.
constexpr std::array<Column, 8> Columns{{
    {"№", true},
    {"Код", false},
    {"Наименование", false},
    {"Ед.", false},
    {"Кол-во", true},
    {"Цена", true},
    {"Цена, евро", true},
    {"Сумма", true},
}};
constexpr std::size_t CodeColumn = 1;
constexpr std::size_t NameColumn = 2;
using Cells = std::array<QString, Columns.size()>;

// `number` is the line's place counted from 1. A line without a euro price gets an empty cell.
Cells cells(int number, const db::RequestLine& line) {
    return {QString::number(number),
            line.code,
            line.name,
            line.unit,
            db::formatFixed(line.quantity, Quantity),
            db::formatFixed(line.price, Money),
            line.priceEuro ? db::formatFixed(*line.priceEuro, Money) : QString(),
            db::formatFixed(line.total, Money)};
}

Cells titles() {
    Cells t;
    for (std::size_t i = 0; i < Columns.size(); ++i)
        t[i] = QString::fromUtf8(Columns[i].title);
    return t;
}

// One font on the page device with the widths of its characters, each measured once: for the
// numbers of a row (whose digits do not kern) their sum is exact, and it decides whether a
// text fits on one line without shaping every cell.
class FontOnPage {
public:
    // Metrics are taken for the device, so widths come out in its pixels. A line is a quarter
    // taller than the font: a height of 40 gives 50.
    FontOnPage(const QFont& font, QPaintDevice& device)
        : font_(font), metrics_(font, &device), device_(device),
          lineHeight_(metrics_.height() * 5 / 4) {}
    const QFont& font() const { return font_; }
    const QFontMetrics& metrics() const { return metrics_; }
    QPaintDevice& device() const { return device_; }
    int lineHeight() const { return lineHeight_; }
    int width(const QString& text) {
        int sum = 0;
        for (const QChar c : text) {
            auto it = widths_.constFind(c);
            if (it == widths_.constEnd())
                it = widths_.insert(c, metrics_.horizontalAdvance(c));
            sum += *it;
        }
        return sum;
    }
    // The widest word: the least width in which a text wraps without breaking a word.
    // Measured as the text layout sets it (in fractions of a pixel, rounded up), so that the
    // layout never finds the word a trifle wider than its column and breaks it.
    int widestWord(const QString& text) {
        const QFontMetricsF exact(font_, &device_);
        // The extra pixel comes on top of the rounding up: a word of 61.2 pixels asks for 63.
        int widest = 0;
        for (const QString& word : text.split(u' ', Qt::SkipEmptyParts))
            widest = std::max(widest, int(std::ceil(exact.horizontalAdvance(word))) + 1);
        return widest;
    }

private:
    QFont font_;
    // Must stay declared before lineHeight_, whose initializer reads it.
    QFontMetrics metrics_;
    QPaintDevice& device_;
    int lineHeight_;
    QHash<QChar, int> widths_;
};

// A text set in a width: one line when it fits, else wrapped at word boundaries, and inside a
// word that is wider than the width by itself (a long code).
class SetText {
public:
    // A text that fits returns early with lines_ at 1 and no layout; a null layout_ is what draw()
    // takes as the one-line case. Otherwise the text is broken into lines here, so that height()
    // is final before the caller places the block.
    SetText(FontOnPage& font, const QString& text, int width, Qt::Alignment align)
        : font_(font), text_(text), width_(width), align_(align) {
        if (font.width(text) <= width)
            return;
        layout_ = std::make_unique<QTextLayout>(text, font.font(), &font.device());
        QTextOption option(align);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout_->setTextOption(option);
        lines_ = 0;
        layout_->beginLayout();
        for (;;) {
            // An invalid line means that the text is used up.
            QTextLine line = layout_->createLine();
            if (!line.isValid())
                break;
            // The width decides how much text the line takes, so it is set before the line's
            // height is read and the next line is created.
            line.setLineWidth(width);
            line.setPosition(
                QPointF(0, lines_ * font.lineHeight() + (font.lineHeight() - line.height()) / 2));
            ++lines_;
        }
        layout_->endLayout();
        lines_ = std::max(lines_, 1);
    }
    int height() const { return lines_ * font_.lineHeight(); }
    // The layout carries its own font, but the one-line case draws with the painter's, so the
    // caller must have set the matching font first.
    void draw(QPainter& painter, int x, int top) const {
        if (layout_) {
            layout_->draw(&painter, QPointF(x, top));
            return;
        }
        const QFontMetrics& m = font_.metrics();
        // Centres ascent plus descent in the line: for a line of 50, ascent 32 and descent 8, the
        // baseline is (50 + 32 - 8) / 2 = 37 below the top, leaving 5 pixels above and below.
        const int baseline = top + (font_.lineHeight() + m.ascent() - m.descent()) / 2;
        const int left = align_ & Qt::AlignRight ? x + width_ - font_.width(text_) : x;
        painter.drawText(QPoint(left, baseline), text_);
    }

private:
    // Held by reference, so the font must outlive the text set in it.
    FontOnPage& font_;
    QString text_;
    int width_;
    Qt::Alignment align_;
    int lines_ = 1;
    std::unique_ptr<QTextLayout> layout_;
};

// Lines of text and table rows down the pages.
class PageWriter {
public:
    // The painter must already be active, since the page size is read from its viewport. The fonts
    // are ready before the body runs; the padding comes from the regular one, and fitColumns needs
    // both.
    PageWriter(QPagedPaintDevice& device, QPainter& painter, const RequestDocument& document)
        : device_(device), painter_(painter), width_(painter.viewport().width()),
          height_(painter.viewport().height()), regular_(font(9, false), device),
          bold_(font(9, true), device), title_(font(13, true), device) {
        pad_ = regular_.metrics().averageCharWidth() * 3 / 4;
        fitColumns(document);
    }

    // The block is placed whole: when it does not fit below the cursor, it moves to a new page.
    void text(const QString& line, FontOnPage& font) {
        const SetText set(font, line, width_, Qt::AlignLeft);
        room(set.height());
        painter_.setFont(font.font());
        set.draw(painter_, 0, y_);
        y_ += set.height();
    }
    // May push the cursor past the bottom edge; the next block then finds no room and starts a new
    // page.
    void gap() { y_ += regular_.lineHeight() / 2; }

    void tableHead() {
        // Passes false for `headed`, so that a page break here does not call tableHead again.
        row(titles(), bold_, false);
        painter_.drawLine(0, y_, width_, y_);
    }
    // A row; the table's titles come first on a new page.
    void tableRow(const Cells& values) { row(values, regular_, true); }

    FontOnPage& regular() { return regular_; }
    FontOnPage& bold() { return bold_; }
    FontOnPage& title() { return title_; }

private:
    static QFont font(qreal points, bool bold) {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSizeF(points);
        f.setBold(bold);
        return f;
    }

    // Numbers and short columns as wide as their widest value or title word; the code as
    // wide as its longest, within a share of what is left; the name the rest.
    void fitColumns(const RequestDocument& document) {
        std::array<int, Columns.size()> widest{};
        const Cells head = titles();
        // Titles may wrap between words, so their widest word counts, measured in the bold font
        // they are printed in.
        for (std::size_t i = 0; i < Columns.size(); ++i)
            widest[i] = bold_.widestWord(head[i]);
        int number = 0;
        for (const db::RequestLine& line : document.lines) {
            // Numbered as in the printed table, so the first column has room for the highest
            // number.
            const Cells values = cells(++number, line);
            for (std::size_t i = 0; i < Columns.size(); ++i)
                if (i != NameColumn)
                    widest[i] = std::max(widest[i], regular_.width(values[i]));
        }
        int fixed = 0;
        for (std::size_t i = 0; i < Columns.size(); ++i) {
            widths_[i] = widest[i] + 2 * pad_;
            if (i != CodeColumn && i != NameColumn)
                fixed += widths_[i];
        }
        // What no real request reaches: numbers that leave the names less than a third of
        // the page share the page in proportion and wrap.
        const int least = width_ / 3;
        // With a width of 2100, the names keep 700. If the fixed columns want 1750, they must
        // share 1400, and one of 500 shrinks to 500 * 1400 / 1750 = 400. Division rounds down, so
        // the shares never add up to more than 1400.
        if (width_ - fixed < least) {
            for (std::size_t i = 0; i < Columns.size(); ++i)
                if (i != CodeColumn && i != NameColumn)
                    widths_[i] = widths_[i] * (width_ - least) / fixed;
            fixed = width_ - least;
        }
        const int rest = width_ - fixed;
        // The code gets at most three tenths of the rest. Of 1000 pixels, a code column wanting
        // 180 gets 180 and leaves 820 to the name; one wanting 400 is held to 300 and wraps.
        widths_[CodeColumn] = std::min(widths_[CodeColumn], rest * 3 / 10);
        widths_[NameColumn] = rest - widths_[CodeColumn];
    }

    void room(int height) {
        if (y_ + height > height_)
            newPage();
    }
    // Resets the cursor after the device has accepted the new page; a refusal ends the printout
    // with CannotPaint.
    void newPage() {
        if (!device_.newPage())
            throw PrintError(PrintError::Reason::CannotPaint, {});
        y_ = 0;
    }
    // Sets the whole row before drawing any of it, because the tallest cell decides the row's
    // height and whether the row still fits on the page.
    void row(const Cells& values, FontOnPage& font, bool headed) {
        std::vector<SetText> set;
        set.reserve(Columns.size());
        int height = 0;
        for (std::size_t i = 0; i < Columns.size(); ++i) {
            // At least one pixel, even when a squeezed column is narrower than its padding.
            set.emplace_back(font, values[i], std::max(1, widths_[i] - 2 * pad_),
                             Columns[i].number ? Qt::AlignRight : Qt::AlignLeft);
            height = std::max(height, set.back().height());
        }
        // Breaks the page here rather than in room(), so that the titles are printed ahead of the
        // row. The title row itself comes with `headed` false and relies on room() below.
        if (headed && y_ + height > height_) {
            newPage();
            tableHead();
        }
        room(height);
        // Follows the possible tableHead() call, which leaves the painter in bold.
        if (painter_.font() != font.font())
            painter_.setFont(font.font());
        int x = 0;
        for (std::size_t i = 0; i < Columns.size(); ++i) {
            set[i].draw(painter_, x + pad_, y_);
            x += widths_[i];
        }
        y_ += height;
    }

    QPagedPaintDevice& device_;
    QPainter& painter_;
    int width_;
    int height_;
    // Top of the free space on the current page, in device pixels; text(), gap() and row() move it
    // down.
    int y_ = 0;
    int pad_ = 0;
    std::array<int, Columns.size()> widths_{};
    FontOnPage regular_;
    FontOnPage bold_;
    FontOnPage title_;
};

// A file that this printout made: removed again unless it was written whole.
class NewFile {
public:
    explicit NewFile(const QString& path) : file_(path) {
        // exists() follows links and reports false for one whose target is gone, hence the
        // separate test for a link.
        if (QFileInfo(path).isSymLink() || QFileInfo::exists(path))
            throw PrintError(PrintError::Reason::FileExists, path);
        // NewOnly makes creation fail if the name is taken, which closes the gap between the look
        // above and the opening. When the constructor throws, the destructor does not run, so
        // somebody else's file is not removed.
        if (!file_.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            // Another file or link may have taken the name after the look above.
            const bool taken = QFileInfo(path).isSymLink() || QFileInfo::exists(path);
            throw PrintError(taken ? PrintError::Reason::FileExists
                                   : PrintError::Reason::CannotCreate,
                             path, file_.errorString());
        }
    }
    ~NewFile() {
        if (!kept_)
            file_.remove();
    }
    QFile& file() { return file_; }
    // Call it last, once the content is written. Buffered data may fail to reach the disk only at
    // the flush, so that is checked before the file counts as whole. On a throw kept_ is still
    // false, and the destructor removes the file.
    void keep() {
        if (!file_.flush() || file_.error() != QFileDevice::NoError) {
            const QString detail = file_.errorString();
            throw PrintError(PrintError::Reason::CannotWrite, file_.fileName(), detail);
        }
        file_.close();
        kept_ = true;
    }

private:
    QFile file_;
    bool kept_ = false;
};

// Drops path separators, wildcards, quotes and control characters, so a number like 12/3 becomes
// 123 and cannot point into another folder.
QString fileNameText(QString text) {
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    text.remove(unsafe);
    return text.trimmed();
}

} // namespace

QString requestTitle(const db::RequestHeader& header) {
    return QStringLiteral("Заявка № %1 от %2")
        .arg(header.number, header.date.toString(QStringLiteral("dd.MM.yyyy")));
}

QString requestRateText(db::Fixed4 rate) {
    return db::formatFixed(rate, db::RateDisplayFormat);
}

QString supplierLine(const RequestDocument& document) {
    // The outer trim removes the blank after the colon when there is no supplier name.
    return QStringLiteral("Поставщик: %1").arg(document.supplier.trimmed()).trimmed();
}

// The code stands in brackets after a name but bare without one: "Заказчик: клиент № 17". With
// neither, just "Заказчик:" remains.
QString customerLine(const RequestDocument& document) {
    QStringList parts;
    if (!document.customer.trimmed().isEmpty())
        parts << document.customer.trimmed();
    const QString code = document.customerCode.trimmed();
    if (!code.isEmpty())
        parts << (parts.isEmpty() ? QStringLiteral("клиент № %1") : QStringLiteral("(клиент № %1)"))
                     .arg(code);
    return (QStringLiteral("Заказчик: ") + parts.join(u' ')).trimmed();
}

void paintRequest(QPagedPaintDevice& device, const RequestDocument& document) {
    QPainter painter;
    if (!painter.begin(&device))
        throw PrintError(PrintError::Reason::CannotPaint, {});
    // Built after begin() has succeeded, because the constructor reads the painter's viewport and
    // measures the lines.
    PageWriter page(device, painter, document);
    const db::RequestHeader& h = document.header;
    page.text(requestTitle(h), page.title());
    page.gap();
    page.text(supplierLine(document), page.regular());
    page.text(customerLine(document), page.regular());
    page.text(QStringLiteral("Курс евро: %1").arg(requestRateText(h.rate)), page.regular());
    if (h.state == db::RequestState::Sent)
        page.text(QStringLiteral("Отправлена %1, квитанция № %2")
                      .arg(h.sentAt.toString(QStringLiteral("dd.MM.yyyy HH:mm")), h.receipt),
                  page.regular());
    page.gap();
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
    // Ended explicitly so that a failure is reported; the painter's destructor would end it
    // silently.
    if (!painter.end())
        throw PrintError(PrintError::Reason::CannotPaint, {});
}

void writeRequestPdf(const RequestDocument& document, const QString& path) {
    NewFile file(path);
    {
        // The inner block destroys the writer before keep() flushes and closes the file it writes
        // to.
        QPdfWriter writer(&file.file());
        // Set before painting, which measures in device pixels. A4 less the two side margins is
        // 180 mm wide, about 2126 pixels at 300 dpi.
        writer.setResolution(300);
        writer.setTitle(requestTitle(document.header));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
        paintRequest(writer, document);
    }
    file.keep();
}

QString requestPdfName(const db::RequestHeader& header, int copy) {
    QString name =
        fileNameText(QStringLiteral("Заявка %1 от %2")
                         .arg(header.number, header.date.toString(QStringLiteral("dd.MM.yyyy"))));
    if (copy > 1)
        name += QStringLiteral(" (%1)").arg(copy);
    return name + QStringLiteral(".pdf");
}

// Finds a free name by trying to create the file, not by looking first, so two printouts running
// at once cannot settle on the same one. The name is claimed before painting starts, so a taken
// name costs no painting.
QString writeRequestPdfInto(const RequestDocument& document, const QString& folder) {
    const QDir dir(folder);
    for (int copy = 1;; ++copy) {
        const QString path = dir.filePath(requestPdfName(document.header, copy));
        try {
            writeRequestPdf(document, path);
            return path;
        } catch (const PrintError& e) {
            // Another name helps only against FileExists; other failures go to the caller at once,
            // as does a taken name at copy 999, which ends the loop.
            if (e.reason() != PrintError::Reason::FileExists || copy >= 999)
                throw;
        }
    }
}

void writeRequestFile(const QString& path, const QByteArray& bytes) {
    NewFile file(path);
    // A short count or -1 both mean that the bytes were not taken in full; the throw then has
    // NewFile remove the file. Errors that show up later, at the flush, are caught by keep().
    if (file.file().write(bytes) != bytes.size()) {
        const QString detail = file.file().errorString();
        throw PrintError(PrintError::Reason::CannotWrite, path, detail);
    }
    file.keep();
}

} // namespace vendra::output
