#pragma once

#include "db/RequestBook.h"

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

class PrintError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The request's title ("Заявка № 12 от 02.03.2026").
QString requestTitle(const db::RequestHeader& header);

// Paints the request on A4 pages of a PDF writer or a printer: the parties, a table of the
// lines that continues on further pages with its titles repeated, the totals in local
// currency and euro, and the total in words.
void paintRequest(QPagedPaintDevice& device, const RequestDocument& document);

// paintRequest into a new PDF file; throws PrintError when the file cannot be written.
void writeRequestPdf(const RequestDocument& document, const QString& path);

} // namespace vendra::output
