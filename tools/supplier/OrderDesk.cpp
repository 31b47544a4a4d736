/*
 * Receives customers' requests over HTTP, files each one under its key and answers with a receipt
 * number; it also lists what has been received. The folder is the only store: the next number is
 * worked out from the receipt files in it, so numbering goes on after a restart. One mutex covers
 * the step from looking for a receipt to answering with it.
 */
#include "OrderDesk.h"

#include "SupplierError.h"
#include "update/RequestFile.h"
#include "update/RequestSend.h"
#include "update/Sha256.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <httplib.h>
#include <map>
#include <memory>
#include <mutex>

namespace vendra::supplier {
namespace {

// Applies to the whole server, not just to this path.
constexpr qint64 MaxRequestBytes = 4 * 1024 * 1024;

// A file that cannot be opened reads as empty.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QSaveFile puts the data in place only on commit(), so a failed write leaves no half-written file
// under the name.
void writeAtomically(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw SupplierError(QStringLiteral("cannot write %1").arg(path));
}

// The receipts already given: the next is one more than the highest.
int nextReceipt(const QDir& folder) {
    int highest = 0;
    // The numbers are in the contents, not in the names. Text that is not a number counts as 0,
    // and an empty folder starts at 1.
    for (const QString& name : folder.entryList({QStringLiteral("*.receipt")}, QDir::Files))
        highest = std::max(highest, readAll(folder.filePath(name)).trimmed().toInt());
    return highest + 1;
}

} // namespace

void AddOrderDesk(httplib::Server& server, const QString& folder) {
    server.set_payload_max_length(MaxRequestBytes);
    // Shared because the handler outlives this function and must be copyable, which a mutex is
    // not.
    auto lock = std::make_shared<std::mutex>();
    const std::string pattern = std::string(update::RequestsPath) + "([^/]+)";
    server.Post(
        pattern, [folder, lock](const httplib::Request& request, httplib::Response& response) {
            const QString key = QString::fromStdString(request.matches[1]);
            const QByteArray body = QByteArray::fromStdString(request.body);
            update::Sha256 digest;
            digest.addData(body);
            // The key becomes a file name below, so it is checked before the disk is touched.
            if (!update::isRequestKey(key) ||
                request.get_header_value(update::RequestDigestHeader) !=
                    digest.hexResult().toStdString() ||
                !update::readRequestFileHeader(body)) {
                response.status = 400;
                return;
            }
            // Without the lock two requests handled at once could get the same number.
            const std::lock_guard guard(*lock);
            const QDir dir(folder);
            if (!QDir().mkpath(folder)) {
                response.status = 500;
                return;
            }
            const QString stored = dir.filePath(key + QStringLiteral(".txt"));
            const QString receiptFile = dir.filePath(key + QStringLiteral(".receipt"));
            if (QFile::exists(receiptFile)) {
                if (readAll(stored) != body) {
                    response.status = 409;
                    return;
                }
            } else {
                // The receipt is written last because it marks the request as taken. If its write
                // fails, sending again finds no receipt and stores both files anew.
                writeAtomically(stored, body);
                writeAtomically(receiptFile, QByteArray::number(nextReceipt(dir)));
            }
            response.set_content(readAll(receiptFile).trimmed().toStdString() + "\n", "text/plain");
        });
}

void ListRequests(const QString& folder, QTextStream& out) {
    const QDir dir(folder);
    if (!dir.exists())
        throw SupplierError(QStringLiteral("%1 is not a folder").arg(folder));
    // Sorts by receipt and keeps both entries should two files hold the same number.
    std::multimap<int, QString> lines;
    for (const QString& name : dir.entryList({QStringLiteral("*.receipt")}, QDir::Files)) {
        const int receipt = readAll(dir.filePath(name)).trimmed().toInt();
        // Cuts off ".receipt", which has 8 characters.
        const QString key = name.chopped(8);
        const auto header = update::readRequestFileHeader(readAll(dir.filePath(key + ".txt")));
        if (!header)
            continue;
        lines.emplace(receipt,
                      QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6")
                          .arg(receipt)
                          .arg(header->customerCode, header->number, header->date, header->total)
                          .arg(header->lineCount));
    }
    out << "Receipt\tCustomer\tRequest\tDate\tTotal\tLines\n";
    for (const auto& [receipt, line] : lines)
        out << line << '\n';
    out.flush();
}

} // namespace vendra::supplier
