#pragma once

#include "db/RequestBook.h"

#include <QByteArray>
#include <QString>
#include <stdexcept>
#include <vector>

class QPagedPaintDevice;

namespace vendra::output {

// What a printed request shows: the parties from the reference data, the request and its lines.
struct RequestDocument {
    QString supplier; // MAIN_INFO.NAME
    QString customer; // CUSTOMER.NAME
    QString customerCode;
    db::RequestHeader header;
    std::vector<db::RequestLine> lines;
};

// Why a request could not be printed. The window phrases it; `path` is the file concerned and
// `detail` the system's own words, when there are any.
class PrintError : public std::runtime_error {
public:
    enum class Reason {
        FileExists,   // a file or a link already has the name: it is left alone
        CannotCreate, // the folder refuses a new file
        CannotWrite,  // the file was made but could not be written whole (and is removed)
        CannotPaint,  // the printer or the PDF writer refused to start or to end
    };
    PrintError(Reason reason, const QString& path, const QString& detail = {})
        : std::runtime_error(detail.toStdString()), reason_(reason), path_(path), detail_(detail) {}
    Reason reason() const { return reason_; }
    const QString& path() const { return path_; }
    const QString& detail() const { return detail_; }

private:
    Reason reason_;
    QString path_;
    QString detail_;
};

// How a request shows its numbers, in the window and on paper: money in kopecks, a quantity
// with every decimal it has, so that each line's price x quantity is its printed sum.
inline const QString RequestMoneyMask = QStringLiteral("#,###0.00");
inline const QString RequestQuantityMask = QStringLiteral("#,###0.####");

// The request's title ("Заявка № 12 от 02.03.2026").
QString requestTitle(const db::RequestHeader& header);
// A rate as the request window and the printout show it: at least two decimals ("45.50",
// "41.2575").
QString requestRateText(db::Fixed4 rate);
// The party lines of the printout: "Поставщик: ..." and "Заказчик: ... (клиент № ...)", with no
// empty name or blank left where a detail is missing.
QString supplierLine(const RequestDocument& document);
QString customerLine(const RequestDocument& document);

// Paints the request on A4 pages of a PDF writer or a printer: the parties, a table of the
// lines that continues on further pages with its titles repeated, the totals in local
// currency and euro, and the total in words. Codes, names and titles that do not fit their
// column wrap onto more lines; nothing is cut. Throws PrintError (CannotPaint).
void paintRequest(QPagedPaintDevice& device, const RequestDocument& document);

// paintRequest into a new PDF file at `path`, created exclusively and readable by its owner
// only: an existing file or a link of that name is never opened, followed or replaced. A file
// that could not be written whole is removed again. Throws PrintError.
void writeRequestPdf(const RequestDocument& document, const QString& path);

// The file name of a request's printout: "Заявка 12 от 02.03.2026.pdf", and for copy 2 and
// on "Заявка 12 от 02.03.2026 (2).pdf". Signs that a file name cannot hold are left out.
QString requestPdfName(const db::RequestHeader& header, int copy = 1);

// writeRequestPdf into `folder` under the first requestPdfName that is free; returns the
// file's path. Throws PrintError.
QString writeRequestPdfInto(const RequestDocument& document, const QString& folder);

// Writes `bytes` into a new file at `path`, created exclusively and readable by its owner only,
// as writeRequestPdf does; a file not written whole is removed again. Throws PrintError.
void writeRequestFile(const QString& path, const QByteArray& bytes);

} // namespace vendra::output
