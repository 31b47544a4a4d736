/*
 * Writes a table of typed values to an xlsx workbook through libxlsxwriter. ExportGridToExcel
 * first sets width, number format and title for the columns, then lets the table push its rows
 * into a sink, where writeCell picks the cell type from the alternative the value holds. Cells
 * must arrive row by row from the top, since the workbook runs in constant-memory mode. The
 * workbook grows in a temporary file that is renamed over the target at the end, and a failed
 * library call or rename surfaces as an ExportError carrying the target path.
 */
#include "GridExport.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <filesystem>
#include <system_error>
#include <variant>
#include <xlsxwriter.h>

namespace vendra::output {

using db::FieldKind;

void ExportTable::readRows(const RowSink& row) const {
    const int columnCount = static_cast<int>(columns().size());
    // One vector is refilled for each row, so a sink that keeps a row beyond its call must copy
    // it.
    std::vector<db::DbValue> values(columnCount);
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < columnCount; ++c)
            values[c] = value(r, c);
        row(values);
    }
}

QString ExcelNumberFormat(FieldKind kind) {
    switch (kind) {
    case FieldKind::Text:
        return QStringLiteral("@");
    case FieldKind::Integer:
        return QStringLiteral("0");
    case FieldKind::Float:
    case FieldKind::Currency:
        return QStringLiteral("#,##0.00");
    case FieldKind::Date:
    case FieldKind::Time:
    case FieldKind::DateTime:
        return QStringLiteral("DD.MM.YYYY");
    case FieldKind::Decimal:
    case FieldKind::Boolean:
    case FieldKind::Blob:
        break;
    }
    // A null string means "no format": the caller then passes a null lxw_format and the cell shows
    // as General.
    return {};
}

ExportError::ExportError(const QString& path, const QString& reason)
    : std::runtime_error(
          QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason).toStdString()),
      path_(QDir::toNativeSeparators(path)) {}

namespace {

[[noreturn]] void fail(const QString& path, lxw_error error) {
    throw ExportError(path, QString::fromUtf8(lxw_strerror(error)));
}

// Milliseconds go into the fractional seconds: 12 s and 500 ms become 12.5.
lxw_datetime toDateTime(const QDate& date, const QTime& time) {
    return {date.year(), date.month(),  date.day(),
            time.hour(), time.minute(), time.second() + time.msec() / 1000.0};
}

// Writes one value into its cell by the value's own type; null leaves the cell empty.
lxw_error writeCell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const db::DbValue& value,
                    FieldKind kind, lxw_format* format) {
    // The last branch takes whatever the tests before it leave over and needs date() and time(). A
    // new alternative in the storage needs its own branch above it.
    return std::visit(
        [&](const auto& v) -> lxw_error {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return LXW_NO_ERROR;
            } else if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, db::BlobText>) {
                return worksheet_write_string(sheet, row, col,
                                              value.toString().toUtf8().constData(), format);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                // Booleans arrive as integers, so the column's kind has to tell them from numbers.
                if (kind == FieldKind::Boolean)
                    return worksheet_write_boolean(sheet, row, col, v != 0, format);
                // A cell holds a double, which is exact for whole numbers up to 2^53.
                return worksheet_write_number(sheet, row, col, static_cast<double>(v), format);
            } else if constexpr (std::is_same_v<T, db::Fixed4> || std::is_same_v<T, double>) {
                return worksheet_write_number(sheet, row, col, value.toDouble(), format);
            } else if constexpr (std::is_same_v<T, QDate>) {
                lxw_datetime d = toDateTime(v, QTime(0, 0));
                return worksheet_write_datetime(sheet, row, col, &d, format);
            } else if constexpr (std::is_same_v<T, QTime>) {
                // A time of day is stored as a fraction of a day: 06:00 is 21600000 / 86400000 =
                // 0.25.
                return worksheet_write_number(sheet, row, col,
                                              v.msecsSinceStartOfDay() / 86400000.0, format);
            } else {
                lxw_datetime d = toDateTime(v.date(), v.time());
                return worksheet_write_datetime(sheet, row, col, &d, format);
            }
        },
        value.storage());
}

} // namespace

void ExportGridToExcel(const ExportTable& table, const QString& path) {
    // The workbook is written beside the target and takes its place only when complete: a
    // failure leaves the user's earlier file as it was.
    QTemporaryFile partial(path + QStringLiteral(".XXXXXX"));
    if (!partial.open())
        fail(path, LXW_ERROR_CREATING_XLSX_FILE);
    // The empty file keeps its unique name after closing, so the library can write to it by that
    // name. Until auto-removal is switched off, the destructor of `partial` deletes it.
    partial.close();
    const QByteArray file = QFile::encodeName(partial.fileName());
    QByteArray tmpdir = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options{};
    // In this mode a row is flushed once a later one begins, and cells can no longer be added to
    // it.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmpdir.data();
    lxw_workbook* book = workbook_new_opt(file.constData(), &options);
    if (!book)
        fail(path, LXW_ERROR_CREATING_TMPFILE);
    // The workbook frees itself when closed; an error before that closes it, and the partial
    // file goes.
    auto closer = qScopeGuard([book] { workbook_close(book); });

    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);

    const std::vector<ExportColumn> columns = table.columns();
    std::vector<lxw_format*> formats;
    for (size_t c = 0; c < columns.size(); ++c) {
        const ExportColumn& column = columns[c];
        const lxw_col_t col = static_cast<lxw_col_t>(c);
        worksheet_set_column(sheet, col, col, column.displayWidth + 1, nullptr);
        const QString code = ExcelNumberFormat(column.kind);
        lxw_format* format = nullptr;
        if (!code.isEmpty()) {
            format = workbook_add_format(book);
            format_set_num_format(format, code.toUtf8().constData());
        }
        // Pushed even when null, so that formats[c] stays in step with columns[c].
        formats.push_back(format);
        if (const lxw_error e =
                worksheet_write_string(sheet, 0, col, column.title.toUtf8().constData(), bold))
            fail(path, e);
    }
    lxw_row_t row = 0;
    table.readRows([&](const std::vector<db::DbValue>& values) {
        // Row 0 holds the titles, so the counter moves first and the data starts at row 1.
        ++row;
        // A row shorter than the column list makes at() throw. That exception, like the one from
        // fail(), unwinds through readRows; the guard then closes the book before `partial`
        // removes its file.
        for (size_t c = 0; c < columns.size(); ++c)
            if (const lxw_error e = writeCell(sheet, row, static_cast<lxw_col_t>(c), values.at(c),
                                              columns[c].kind, formats[c]))
                fail(path, e);
    });
    // workbook_close frees the book even when it reports an error, so the guard must be off before
    // the explicit call or the book would be closed twice.
    closer.dismiss();
    if (const lxw_error e = workbook_close(book))
        fail(path, e);
    // A temporary file is created for its owner alone. The replaced file's permissions are carried
    // over, and a new file gets 0644.
    partial.setPermissions(QFile::exists(path) ? QFile::permissions(path)
                                               : QFile::ReadOwner | QFile::WriteOwner |
                                                     QFile::ReadGroup | QFile::ReadOther);
    std::error_code error;
    std::filesystem::rename(file.constData(), QFile::encodeName(path).constData(), error);
    if (error)
        throw ExportError(path, QString::fromStdString(error.message()));
    // Comes after the rename, so that a failed rename still has the partial file deleted.
    partial.setAutoRemove(false);
}

} // namespace vendra::output
