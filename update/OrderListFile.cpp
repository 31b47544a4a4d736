/*
 * Reads a buyer's list file into the rows that the list code resolves, choosing the reader by the
 * file name's suffix. xlsx and ods files go through liborcus, which calls a Factory whose first
 * Sheet stores values in Cells and whose Strings hold the shared texts; rows are built only after
 * loading, when both are complete. For xlsx the zip is first examined for two things the loader
 * does not handle: relation paths are rewritten in a temporary copy, and inline texts are added
 * from the sheet's XML afterwards. xls goes through FreeXL and plain text through the text
 * functions. Failures are reported as ListFileError with a reason.
 */
#include "update/OrderListFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <cmath>
#include <freexl.h>
#include <map>
#include <memory>
#include <orcus/exception.hpp>
#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>
#include <zip.h>

namespace vendra::update {
namespace {

namespace ss = orcus::spreadsheet;

// Spreadsheets keep numbers as doubles. A whole number is written without point or exponent, so
// 12345.0 gives "12345" and can match a code; the limit of 1e15 also keeps the cast within qint64.
// Other values get 15 significant digits, which hides binary noise: 0.1 + 0.2 gives "0.3".
QString numberText(double value) {
    if (std::isfinite(value) && std::fabs(value) < 1e15 && value == std::floor(value))
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', 15);
}

// The shared strings of a workbook: their text only.
class Strings : public ss::iface::import_shared_strings {
public:
    // A number past the end gives an empty text, so a wrong reference in a workbook makes an empty
    // cell.
    QString at(std::size_t i) const { return i < strings_.size() ? strings_[i] : QString(); }
    // The number returned is the string's position, and cells refer to it by that. append() and
    // commit_segments() fill the same list, so the numbers follow the order in which strings
    // arrive.
    std::size_t append(std::string_view s) override {
        strings_.push_back(QString::fromUtf8(s.data(), qsizetype(s.size())));
        return strings_.size() - 1;
    }
    // Equal strings are not merged; a cell needs no more than a valid number.
    std::size_t add(std::string_view s) override { return append(s); }
    void set_segment_font(std::size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                                ss::color_elem_t) override {}
    // A string with mixed formatting comes in pieces, "SU-" and "1" for example; they are gathered
    // here and become one string, "SU-1", on commit_segments(). The formatting calls are ignored.
    void append_segment(std::string_view s) override {
        segments_ += QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    std::size_t commit_segments() override {
        strings_.push_back(segments_);
        // Emptied so that the next formatted string does not start with this one's text.
        segments_.clear();
        return strings_.size() - 1;
    }

private:
    std::vector<QString> strings_;
    QString segments_;
};

// The cells of one sheet, row by row; a shared string by its number until the workbook's
// strings are read (they may come after the sheet).
class Cells {
public:
    void set(ss::row_t row, ss::col_t col, QString text) { put(row, col, {std::move(text), -1}); }
    // Keeps the number only, since its string may not have been read yet; rows() looks it up.
    void setShared(ss::row_t row, ss::col_t col, std::size_t id) {
        put(row, col, {QString(), qint64(id)});
    }
    // Call once the workbook is loaded, when the shared strings are complete.
    std::vector<ListRow> rows(const Strings& strings) const {
        std::vector<ListRow> result;
        int next = 0;
        for (const auto& [row, cells] : rows_) {
            for (; next < row; ++next) // blank rows keep the line numbers the buyer sees
                result.push_back({next + 1, {QString()}, {}});
            ListRow listRow{int(row) + 1, {}, {}};
            // Shared strings are trimmed here because their text was not known in put(); the
            // cell's own text was trimmed there.
            for (const Cell& cell : cells)
                listRow.cells << (cell.shared >= 0 ? strings.at(std::size_t(cell.shared)).trimmed()
                                                   : cell.text);
            result.push_back(std::move(listRow));
            next = int(row) + 1;
        }
        return result;
    }

private:
    struct Cell {
        QString text;
        // -1: the cell has its own text. 0 or more: a position in Strings.
        qint64 shared = -1;
    };
    // A later value for the same cell replaces the earlier one, which lets readInlineStrings()
    // fill in cells after the loader.
    void put(ss::row_t row, ss::col_t col, Cell cell) {
        // Cells far to the right are dropped: a row is stored up to its last cell, so one stray
        // value would otherwise make it very wide.
        if (row < 0 || col < 0 || col > 1024)
            return;
        std::vector<Cell>& cells = rows_[row];
        // The gaps before this column become empty cells, so positions in the row stay true column
        // numbers.
        if (cells.size() <= std::size_t(col))
            cells.resize(std::size_t(col) + 1);
        cell.text = cell.text.trimmed();
        cells[std::size_t(col)] = std::move(cell);
    }
    // Ordered by row, so rows() goes from top to bottom whatever order the cells came in.
    std::map<ss::row_t, std::vector<Cell>> rows_;
};

// The first sheet's values; the other sheets are read past.
class Sheet : public ss::iface::import_sheet {
public:
    // A null `cells` makes a sheet that accepts every call and stores nothing.
    explicit Sheet(Cells* cells) : cells_(cells) {}
    void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override {
        put(row, col, QString::fromUtf8(s.data(), qsizetype(s.size())));
    }
    void set_string(ss::row_t row, ss::col_t col, ss::string_id_t id) override {
        if (cells_)
            cells_->setShared(row, col, id);
    }
    void set_value(ss::row_t row, ss::col_t col, double value) override {
        put(row, col, numberText(value));
    }
    // Truth values and dates are neither codes nor quantities; their cells stay empty.
    void set_bool(ss::row_t, ss::col_t, bool) override {}
    void set_date_time(ss::row_t, ss::col_t, int, int, int, int, int, double) override {}
    void set_format(ss::row_t, ss::col_t, std::size_t) override {}
    void set_format(ss::row_t, ss::col_t, ss::row_t, ss::col_t, std::size_t) override {}
    void fill_down_cells(ss::row_t, ss::col_t, ss::row_t) override {}
    // The full size of an Excel sheet, the same limits that References checks.
    ss::range_size_t get_sheet_size() const override { return {1048576, 16384}; }

private:
    void put(ss::row_t row, ss::col_t col, QString text) {
        if (cells_)
            cells_->set(row, col, std::move(text));
    }
    Cells* cells_;
};

// Cell addresses as the workbook writes them ("A1", "$B$3", "Лист1.C2"), for the cells' own
// positions; formulas are not worked out.
class References : public ss::iface::import_reference_resolver {
public:
    ss::src_address_t resolve_address(std::string_view address) override {
        // A sheet name before the last point is cut off: "Лист1.C2" is read as "C2".
        const std::size_t dot = address.rfind('.');
        if (dot != std::string_view::npos)
            address.remove_prefix(dot + 1);
        ss::src_address_t result{0, 0, 0};
        int column = 0;
        int row = 0;
        for (char c : address) {
            // Letters count in base 26 with A as 1: in "AB12" A gives 1 and B gives 1 * 26 + 2 =
            // 28. With row 12 the result is column 27 and row 11, counted from 0.
            if (c >= 'A' && c <= 'Z')
                column = column * 26 + (c - 'A' + 1);
            else if (c >= 'a' && c <= 'z')
                column = column * 26 + (c - 'a' + 1);
            else if (c >= '0' && c <= '9')
                row = row * 10 + (c - '0');
            else if (c != '$')
                throw orcus::general_error("not a cell address");
            // Checked after each character, so a long run of digits or letters is refused before
            // the int can overflow.
            if (row > 1048576 || column > 16384)
                throw orcus::general_error("not a cell address");
        }
        // An address without digits or without letters gives -1 here, and Cells::put() drops such
        // a position.
        result.row = row - 1;
        result.column = column - 1;
        return result;
    }
    // A single address is a range of one cell; otherwise both ends are resolved, and an error in
    // either is thrown.
    ss::src_range_t resolve_range(std::string_view range) override {
        const std::size_t colon = range.find(':');
        if (colon == std::string_view::npos) {
            const ss::src_address_t one = resolve_address(range);
            return {one, one};
        }
        return {resolve_address(range.substr(0, colon)), resolve_address(range.substr(colon + 1))};
    }
};

class Factory : public ss::iface::import_factory {
public:
    // `cells` is filled through the first sheet and must outlive the factory.
    explicit Factory(Cells& cells) : cells_(cells) {}
    ss::iface::import_shared_strings* get_shared_strings() override { return &strings_; }
    ss::iface::import_reference_resolver*
    get_reference_resolver(ss::formula_ref_context_t) override {
        return &references_;
    }
    ss::iface::import_sheet* append_sheet(ss::sheet_t index, std::string_view name) override {
        // Only the sheet with index 0 gets the cells. Sheets are held by pointer, so the address
        // given to the loader stays valid when the vector grows.
        sheets_.push_back(std::make_unique<Sheet>(index == 0 ? &cells_ : nullptr));
        names_.emplace_back(name);
        return sheets_.back().get();
    }
    // names_ and sheets_ grow together in append_sheet(), so one index serves both.
    ss::iface::import_sheet* get_sheet(std::string_view name) override {
        for (std::size_t i = 0; i < names_.size(); ++i)
            if (names_[i] == name)
                return sheets_[i].get();
        return nullptr;
    }
    ss::iface::import_sheet* get_sheet(ss::sheet_t index) override {
        // A negative or unknown index gives null, like an unknown name.
        return index >= 0 && std::size_t(index) < sheets_.size() ? sheets_[std::size_t(index)].get()
                                                                 : nullptr;
    }
    void finalize() override {}
    const Strings& strings() const { return strings_; }

private:
    Cells& cells_;
    Strings strings_;
    References references_;
    std::vector<std::unique_ptr<Sheet>> sheets_;
    std::vector<std::string> names_;
};

// Returns fewer bytes when the file is shorter. It throws CannotOpen, so a caller that gets past
// it may take later failures as damage to the content.
QByteArray head(const QString& path, qint64 size) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ListFileError(ListFileError::Reason::CannotOpen, path);
    return file.read(size);
}

// Closes the archive without writing on every way out, exceptions included. Whoever closes it with
// zip_close() must set `archive` to null.
struct ZipHandle {
    zip_t* archive = nullptr;
    ~ZipHandle() {
        if (archive)
            zip_discard(archive);
    }
};

// A member of a workbook's zip; empty when there is none.
QByteArray zipMember(zip_t* archive, const QByteArray& name, const QString& path) {
    zip_stat_t stat;
    // A missing member is no error here: the callers treat empty bytes as nothing to correct.
    if (zip_stat(archive, name.constData(), 0, &stat) != 0)
        return {};
    // The unpacked size is checked before memory is taken for it, since a small zip can hold a
    // very large member; up to eight times the file limit is allowed.
    if (!(stat.valid & ZIP_STAT_SIZE) || stat.size > zip_uint64_t(MaxListFileSize) * 8)
        throw ListFileError(ListFileError::Reason::Damaged, path);
    zip_file_t* member = zip_fopen(archive, name.constData(), 0);
    if (!member)
        throw ListFileError(ListFileError::Reason::Damaged, path);
    QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
    const zip_int64_t read = zip_fread(member, bytes.data(), stat.size);
    zip_fclose(member);
    // Fewer bytes than the archive states mean that the member is cut short or cannot be unpacked.
    if (read != zip_int64_t(stat.size))
        throw ListFileError(ListFileError::Reason::Damaged, path);
    return bytes;
}

// What liborcus 0.17 does not read in the workbooks of some writers (openpyxl, and any
// writer that streams its rows): sheets named by paths from the package's root in
// xl/_rels/workbook.xml.rels ("/xl/worksheets/sheet1.xml"), and cells that hold their text
// inline rather than in the shared strings.
struct XlsxQuirks {
    QByteArray rels;       // the relations, their paths made relative to xl/
    bool absolute = false; // they were not
    QByteArray firstSheet; // the first sheet's XML
};

XlsxQuirks xlsxQuirks(const QString& path) {
    ZipHandle zip;
    int error = 0;
    zip.archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!zip.archive)
        throw ListFileError(ListFileError::Reason::Damaged, path);
    XlsxQuirks q;
    q.rels = zipMember(zip.archive, "xl/_rels/workbook.xml.rels", path);
    // Noted before the paths are changed; it decides whether a corrected copy is needed at all.
    q.absolute = q.rels.contains("Target=\"/xl/");
    // "/xl/worksheets/sheet1.xml" becomes "worksheets/sheet1.xml", which is relative to xl/.
    q.rels.replace("Target=\"/xl/", "Target=\"");
    // The first sheet of the workbook, by its relation.
    const QString workbook = QString::fromUtf8(zipMember(zip.archive, "xl/workbook.xml", path));
    // The \b after "sheet" keeps the enclosing <sheets> element from matching; the first match is
    // the first sheet listed.
    static const QRegularExpression sheet(
        QStringLiteral("<(?:\\w+:)?sheet\\b[^>]*\\br:id=\"([^\"]+)\""));
    const QString id = sheet.match(workbook).captured(1);
    // Without a sheet relation firstSheet stays empty, and readInlineStrings() then does nothing.
    if (id.isEmpty())
        return q;
    // Taken after the replacement, so that putting "xl/" before a target below gives a full member
    // name for either way of writing it.
    const QString rels = QString::fromUtf8(q.rels);
    static const QRegularExpression relation(QStringLiteral("<Relationship\\b[^>]*>"));
    for (auto it = relation.globalMatch(rels); it.hasNext();) {
        const QString element = it.next().captured(0);
        // The closing quote is part of the text looked for, so rId1 does not match rId10.
        if (!element.contains(QStringLiteral("Id=\"%1\"").arg(id)))
            continue;
        static const QRegularExpression target(QStringLiteral("Target=\"([^\"]+)\""));
        const QString member = QStringLiteral("xl/") + target.match(element).captured(1);
        q.firstSheet = zipMember(zip.archive, member.toUtf8(), path);
        break;
    }
    return q;
}

// A copy of the workbook in `scratch` with the relations made relative; returns its path.
QString withRelativeTargets(const QString& path, const QByteArray& rels,
                            const QTemporaryDir& scratch) {
    const QString copy = scratch.filePath(QStringLiteral("list.xlsx"));
    // The buyer's own file is never written to; the change is made in a copy.
    if (!scratch.isValid() || !QFile::copy(path, copy))
        throw ListFileError(ListFileError::Reason::CannotOpen, path);
    ZipHandle zip;
    int error = 0;
    zip.archive = zip_open(QFile::encodeName(copy).constData(), 0, &error);
    if (!zip.archive)
        throw ListFileError(ListFileError::Reason::Damaged, path);
    // With the last argument 0 libzip neither copies nor frees the buffer, so `rels` must stay
    // alive until zip_close() has written it.
    zip_source_t* source =
        zip_source_buffer(zip.archive, rels.constData(), zip_uint64_t(rels.size()), 0);
    if (!source ||
        zip_file_add(zip.archive, "xl/_rels/workbook.xml.rels", source, ZIP_FL_OVERWRITE) < 0) {
        // A source belongs to the archive only once zip_file_add() succeeds; until then it must be
        // freed here. A null source is accepted.
        zip_source_free(source);
        throw ListFileError(ListFileError::Reason::Damaged, path);
    }
    // The new member is written to disk only now. If that fails, the archive is still open and the
    // handle discards it.
    if (zip_close(zip.archive) != 0)
        throw ListFileError(ListFileError::Reason::Damaged, path);
    // zip_close() has freed the archive; without this the destructor would discard it a second
    // time.
    zip.archive = nullptr;
    return copy;
}

// The sheet's cells that hold their text inline (<c r="A1" t="inlineStr"><is><t>...).
void readInlineStrings(const QByteArray& sheet, Cells& cells, References& references,
                       const QString& path) {
    // Spares parsing the whole sheet when it has no inline texts, and ends the call for ods, whose
    // firstSheet is empty.
    if (!sheet.contains("inlineStr"))
        return;
    QXmlStreamReader xml(sheet);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"c" ||
            xml.attributes().value(QStringLiteral("t")) != u"inlineStr")
            continue;
        const QByteArray address = xml.attributes().value(QStringLiteral("r")).toUtf8();
        QString text;
        // Counts open elements to find the end of this cell: for <c><is><t>SU-1</t></is></c> it
        // goes 1, 2, 3, 2, 1, 0. Text at any depth is joined, so a text in several formatted runs
        // comes out whole.
        int depth = 1;
        while (depth > 0 && !xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::StartElement)
                ++depth;
            else if (token == QXmlStreamReader::EndElement)
                --depth;
            else if (token == QXmlStreamReader::Characters)
                text += xml.text();
        }
        // The resolver throws liborcus's own error for a bad address; callers expect
        // ListFileError.
        try {
            const ss::src_address_t at =
                references.resolve_address(std::string_view(address.constData(), address.size()));
            cells.set(at.row, at.column, text);
        } catch (const std::exception&) {
            throw ListFileError(ListFileError::Reason::Damaged, path);
        }
    }
    // atEnd() is also true after a parse error, so a broken sheet would otherwise pass as a
    // shorter one.
    if (xml.hasError())
        throw ListFileError(ListFileError::Reason::Damaged, path);
}

std::vector<ListRow> readWorkbook(const QString& path, bool ods) {
    // The first bytes are checked before any library opens the file, which tells a locked workbook
    // from a damaged one.
    const QByteArray start = head(path, 8);
    // A workbook locked with a password is kept in a compound file rather than a zip.
    if (start.startsWith("\xD0\xCF\x11\xE0"))
        throw ListFileError(ListFileError::Reason::Protected, path);
    if (!start.startsWith("PK"))
        throw ListFileError(ListFileError::Reason::Damaged, path);
    Cells cells;
    Factory factory(cells);
    // Removed with its contents on return, so it must live until the loader has read the copy.
    const QTemporaryDir scratch;
    XlsxQuirks quirks;
    QString file = path;
    // Both corrections concern xlsx only; for ods `quirks` stays empty.
    if (!ods) {
        quirks = xlsxQuirks(path);
        if (quirks.absolute)
            file = withRelativeTargets(path, quirks.rels, scratch);
    }
    try {
        const std::string name = QFile::encodeName(file).toStdString();
        if (ods) {
            orcus::orcus_ods loader(&factory);
            loader.read_file(name);
        } else {
            orcus::orcus_xlsx loader(&factory);
            loader.read_file(name);
        }
    } catch (const std::exception&) {
        // Whatever the loader throws is reported with the buyer's path, not with that of the
        // temporary copy.
        throw ListFileError(ListFileError::Reason::Damaged, path);
    }
    References references;
    // After the loader, so that the inline texts replace whatever it stored for those cells.
    readInlineStrings(quirks.firstSheet, cells, references, path);
    return cells.rows(factory.strings());
}

// Closes the workbook on every way out, including the throws in the middle of readXls().
struct XlsHandle {
    const void* handle = nullptr;
    ~XlsHandle() {
        if (handle)
            freexl_close(handle);
    }
};

std::vector<ListRow> readXls(const QString& path) {
    // The byte is not used; the call throws CannotOpen for an unreadable file, so a failure of
    // freexl_open() can be reported as Damaged.
    head(path, 1);
    XlsHandle xls;
    if (freexl_open(QFile::encodeName(path).constData(), &xls.handle) != FREEXL_OK)
        throw ListFileError(ListFileError::Reason::Damaged, path);
    unsigned int password = 0;
    // Asked before any cell is read, so that a locked workbook is reported as Protected and not as
    // damaged.
    if (freexl_get_info(xls.handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
        password == FREEXL_BIFF_OBFUSCATED)
        throw ListFileError(ListFileError::Reason::Protected, path);
    unsigned int rows = 0;
    unsigned short columns = 0;
    // Cell reads refer to the sheet selected here, so this must come before them; as with the
    // other workbooks, only the first sheet is read.
    if (freexl_select_active_worksheet(xls.handle, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(xls.handle, &rows, &columns) != FREEXL_OK)
        throw ListFileError(ListFileError::Reason::Damaged, path);
    std::vector<ListRow> result;
    result.reserve(rows);
    for (unsigned int r = 0; r < rows; ++r) {
        ListRow row;
        row.lineNo = int(r) + 1;
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell;
            QString text;
            if (freexl_get_cell_value(xls.handle, r, c, &cell) != FREEXL_OK)
                throw ListFileError(ListFileError::Reason::Damaged, path);
            // Empty cells, dates and other types fall to the default and stay empty, but still
            // take their place so that the columns keep their numbers.
            switch (cell.type) {
            case FREEXL_CELL_INT:
                text = QString::number(cell.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                text = numberText(cell.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                text = QString::fromUtf8(cell.value.text_value);
                break;
            default:
                break;
            }
            row.cells << text.trimmed();
        }
        // The sheet's width applies to every row, so short rows end in empty cells; they are cut
        // as rowsOfText() does, leaving at least one.
        while (row.cells.size() > 1 && row.cells.last().isEmpty())
            row.cells.removeLast();
        // A sheet with no columns would leave the row without cells; each row is given at least
        // one.
        if (row.cells.isEmpty())
            row.cells << QString();
        result.push_back(std::move(row));
    }
    return result;
}

std::vector<ListRow> readText(const QString& path) {
    const QByteArray bytes = head(path, MaxListFileSize + 1);
    // A text has no zero bytes: such a file is a workbook under another name, or damaged.
    if (bytes.contains('\0'))
        throw ListFileError(ListFileError::Reason::Damaged, path);
    // The separator is guessed from the decoded text; if none is found, each line is split by its
    // own tab or ';'.
    const QString text = decodeListText(bytes);
    return rowsOfText(text, guessDelimiter(text));
}

} // namespace

// For choosing a file. readListFile() accepts a little more: xlsm, tsv and names without a suffix.
QStringList listFilePatterns() {
    return {QStringLiteral("*.xlsx"), QStringLiteral("*.ods"), QStringLiteral("*.xls"),
            QStringLiteral("*.csv"), QStringLiteral("*.txt")};
}

std::vector<ListRow> readListFile(const QString& path) {
    const QFileInfo info(path);
    // Existence and size are checked before any content is read, so an oversized file costs
    // nothing.
    if (!info.isFile() || !info.isReadable())
        throw ListFileError(ListFileError::Reason::CannotOpen, path);
    if (info.size() > MaxListFileSize)
        throw ListFileError(ListFileError::Reason::TooLarge, path);
    // Only the part after the last point counts, in any case of letters: "list.v2.CSV" is read as
    // csv.
    const QString suffix = info.suffix().toLower();
    if (suffix == u"xlsx" || suffix == u"xlsm")
        return readWorkbook(path, false);
    if (suffix == u"ods")
        return readWorkbook(path, true);
    if (suffix == u"xls")
        return readXls(path);
    // A name without a suffix is tried as text; readText() refuses it if it holds zero bytes, as a
    // workbook would.
    if (suffix == u"csv" || suffix == u"txt" || suffix == u"tsv" || suffix.isEmpty())
        return readText(path);
    throw ListFileError(ListFileError::Reason::Unsupported, path);
}

} // namespace vendra::update
