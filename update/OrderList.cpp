/*
 * Turns a buyer's list of codes and quantities into request lines matched to products. Bytes
 * become text, text becomes rows of cells, guessColumns() picks the code and quantity cells, and
 * resolveList() gives one line per row with a product, a set of choices or a reason it cannot be
 * placed. Rows with several cells are read by column when a quantity column is set; other rows are
 * read as free text in several ways, and the product table decides which reading holds. Within one
 * resolveList() call a CodeLookup keeps the answers by code, filled a chunk of rows at a time, so
 * a repeated code costs no new query.
 */
#include "update/OrderList.h"

#include "db/RequestBook.h"
#include "db/SearchIndex.h"
#include "db/SearchTerms.h"
#include "db/Statement.h"
#include "db/Win1251.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringConverter>
#include <algorithm>

namespace vendra::update {
namespace {

namespace search = db::search;

// How many of the first rows the guesses look at.
constexpr int GuessRows = 20;
// How many nearest products a code that is not found is offered.
constexpr int Nearest = 3;

// The form in which codes are compared. Cache keys and both codes of a product go through it, so
// two spellings count as equal exactly when this gives the same string; an empty result means
// there is nothing to look up.
QString wholeCode(const QString& text) {
    return db::WholeCodeLookup::wholeCode(text);
}

// Walks the line once with a single state, inside or outside quotes. With ';' the line "a;b";2
// gives the cells a;b and 2, since a delimiter inside quotes is plain text. Cells are trimmed,
// quoted ones too.
QStringList splitCsvLine(const QString& line, QChar delimiter) {
    QStringList cells;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            // A doubled quote inside a quoted cell stands for one quote; the extra step past the
            // second keeps it from closing the cell.
            if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                cell += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == u'"' && cell.trimmed().isEmpty()) {
            // A quote opens a quoted cell only while nothing but blanks stand before it, and those
            // blanks are dropped. In a cell such as 5" pipe the quote comes after text and stays
            // part of it.
            cell.clear();
            quoted = true;
        } else if (c == delimiter) {
            cells << cell.trimmed();
            cell.clear();
        } else {
            cell += c;
        }
    }
    // The last cell has no delimiter after it, so it is added here; an empty line therefore gives
    // one empty cell, not none.
    cells << cell.trimmed();
    return cells;
}

// The whole text must be a quantity: an optional count sign, a number of up to 12 digits with up
// to 4 decimals, an optional unit and full stop. "x 4", "4,5" and "3шт." match, "4 x 5" does not.
// Group 1 is the bare number. The count sign is accepted as a Latin or a Cyrillic letter, and
// Unicode properties let \s match a no-break space between number and unit.
const QRegularExpression& quantityPattern() {
    static const QRegularExpression pattern(
        QStringLiteral("^(?:[xх×*]\\s*)?(\\d{1,12}(?:[.,]\\d{1,4})?)\\s*(?:[xх×*]|шт|штук|штуки|"
                       "штука|pcs|pc|ед|уп)?\\.?$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

bool hasLetter(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

// The leftmost title that matches wins; -1 when none does.
int titleColumn(const QStringList& titles, const QRegularExpression& words) {
    for (qsizetype i = 0; i < titles.size(); ++i)
        if (words.match(titles[i]).hasMatch())
            return int(i);
    return -1;
}

// One way to read a line: its code and its quantity text (empty: none, 1).
struct Reading {
    QString code;
    QString quantity;
};

// The ways to read a line of free text, the likeliest first: the quantity after the code
// ("SU-1 x 4", "SU-1 4 шт"), before it ("4 шт SU-1"), the whole line a code of one.
std::vector<Reading> freeReadings(const QString& line) {
    // Splitting at runs of blanks and joining again with one space evens out the spacing, so the
    // codes and quantities below hold single spaces only.
    const QStringList tokens =
        line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    std::vector<Reading> result;
    const qsizetype n = tokens.size();
    // The longest tail is tried first: in "SU-1 x 4 шт" the three words "x 4 шт" are a quantity
    // and leave "SU-1". Starting with the shortest would stop at "4 шт" and leave the code "SU-1
    // x". The limit n - 1 keeps at least one word for the code, so a line of one word skips both
    // loops.
    for (qsizetype k = std::min<qsizetype>(3, n - 1); k >= 1; --k) {
        const QString tail = tokens.mid(n - k).join(u' ');
        if (parseQuantity(tail)) {
            result.push_back({tokens.first(n - k).join(u' '), tail});
            break;
        }
    }
    // The same from the front, again longest first: "4 шт SU-1" takes "4 шт", where "4" alone
    // would leave the code "шт SU-1".
    for (qsizetype k = std::min<qsizetype>(3, n - 1); k >= 1; --k) {
        const QString head = tokens.first(k).join(u' ');
        if (parseQuantity(head)) {
            result.push_back({tokens.mid(k).join(u' '), head});
            break;
        }
    }
    // Added in every case, so the result is never empty and resolveList() may take its front(). It
    // also serves codes that end in a number: "SU 100" is first read as 100 of "SU", then as one
    // of "SU 100".
    result.push_back({tokens.join(u' '), QString()});
    return result;
}

// The products of codes, each code looked up once: those whose code or original code is the
// code in a spelling the search reads alike; the nearest hits of the search for a code that no
// product has.
class CodeLookup {
public:
    // The transaction is kept by reference and also used by the members built from it, so it must
    // outlive the lookup.
    explicit CodeLookup(db::Transaction& read)
        : read_(read), codes_(read),
          product_(read, QStringLiteral("select name, shortcode, fullname, in_pack from products "
                                        "where id_product = ?")) {}

    // The result refers into cache_. A later insert may move the hash's entries, so use it before
    // the next find() or prefetch() of a new code.
    const std::vector<ListProduct>& find(const QString& code) {
        const QString key = wholeCode(code);
        auto it = cache_.find(key);
        if (it != cache_.end())
            return *it;
        std::vector<ListProduct> exact;
        // An empty key is cached with no products and without a query.
        if (!key.isEmpty()) {
            // The index gives candidates only; read() confirms each against the product's own
            // codes before it counts as exact.
            for (int id : codes_.candidates(code)) {
                ListProduct p;
                if (read(id, key, p))
                    exact.push_back(std::move(p));
            }
        }
        return *cache_.insert(key, std::move(exact));
    }

    // Looks up many codes at once: a few reads of the index and of the products for all of
    // them, where find() would read for each.
    void prefetch(const QStringList& codes) {
        // Keeps one spelling for each new key: codes already cached, empty ones and repeats within
        // this call are left out, so a second prefetch of the same rows reads nothing.
        QStringList wanted;
        QSet<QString> keys;
        for (const QString& code : codes) {
            const QString key = wholeCode(code);
            if (!key.isEmpty() && !cache_.contains(key) && !keys.contains(key)) {
                keys.insert(key);
                wanted << code;
            }
        }
        if (wanted.isEmpty())
            return;
        const std::map<QString, std::vector<int>> candidates = codes_.candidates(wanted);
        std::vector<int> ids;
        for (const auto& [key, found] : candidates)
            ids.insert(ids.end(), found.begin(), found.end());
        // Several codes may lead to the same product; sorting and dropping repeats makes each
        // product be read once.
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        struct Row {
            // A product with the compared forms of its two codes, worked out once here because
            // several keys may be checked against the same product below.
            ListProduct product;
            QString codeKey;
            QString originalKey;
        };
        QHash<int, Row> rows;
        // The number of placeholders is fixed, so one prepared statement serves every batch,
        // whatever the number of ids.
        constexpr int Batch = 128;
        if (!ids.empty()) {
            QString sql = QStringLiteral("select id_product, name, shortcode, fullname, in_pack "
                                         "from products where id_product in (");
            for (int i = 0; i < Batch; ++i)
                sql += i ? QStringLiteral(",?") : QStringLiteral("?");
            sql += u')';
            db::Statement batch(read_, sql);
            // The last batch is filled up by repeating the last id. With 130 ids the second round
            // binds ids 128 and 129 and then 129 again 126 times; repeats within "in (...)" do not
            // repeat the row.
            for (std::size_t from = 0; from < ids.size(); from += Batch) {
                for (int i = 0; i < Batch; ++i)
                    batch.setParam(i, ids[std::min(ids.size() - 1, from + std::size_t(i))]);
                batch.execute();
                while (batch.fetch()) {
                    // The original code, column 2, is kept only as a key, since ListProduct has no
                    // field for it.
                    Row row{{batch.value(0).toInt(), batch.value(1).toString(),
                             batch.value(3).toString(), batch.value(4).toFixed()},
                            {},
                            wholeCode(batch.value(2).toString())};
                    row.codeKey = wholeCode(row.product.code);
                    rows.insert(row.product.id, std::move(row));
                }
                batch.close();
            }
        }
        // Every wanted key gets an entry, an empty one when nothing matched, so that find() does
        // not query again for a code known to be missing.
        for (const QString& key : keys) {
            std::vector<ListProduct> exact;
            const auto it = candidates.find(key);
            if (it != candidates.end())
                for (int id : it->second) {
                    const auto row = rows.constFind(id);
                    // A candidate counts only when one of its codes equals this very key; an id
                    // with no row in products is passed over.
                    if (row != rows.constEnd() && (row->codeKey == key || row->originalKey == key))
                        exact.push_back(row->product);
                }
            cache_.insert(key, std::move(exact));
        }
    }

    // Not cached. The empty key makes read() report no exact match, which does not matter here: a
    // p.id still at 0 shows that the product's row is gone, and the hit is left out.
    std::vector<ListProduct> nearest(const QString& code) {
        const std::vector<int> ids = codes_.near(code, Nearest);
        std::vector<ListProduct> result;
        for (int id : ids) {
            ListProduct p;
            read(id, QString(), p);
            if (p.id)
                result.push_back(std::move(p));
        }
        return result;
    }

private:
    // Reads the product; whether its code or original code is `key`.
    bool read(int id, const QString& key, ListProduct& p) {
        // Fills `p` whether or not the code matches, and leaves it untouched when there is no row;
        // nearest() relies on both.
        product_.setParams({id});
        product_.execute();
        bool exact = false;
        if (product_.fetch()) {
            p.id = id;
            p.code = product_.value(0).toString();
            p.name = product_.value(2).toString();
            p.inPack = product_.value(3).toFixed();
            // Without the check for an empty key, a product whose original code has an empty
            // compared form would count as an exact match.
            exact = !key.isEmpty() &&
                    (wholeCode(p.code) == key || wholeCode(product_.value(1).toString()) == key);
        }
        product_.close();
        return exact;
    }

    db::Transaction& read_;
    db::WholeCodeLookup codes_;
    db::Statement product_;
    // From a code's compared form to its exact products; an empty vector is a remembered miss.
    QHash<QString, std::vector<ListProduct>> cache_;
};

} // namespace

// A row without any cells is blank too.
bool ListRow::blank() const {
    return std::all_of(cells.begin(), cells.end(),
                       [](const QString& c) { return c.trimmed().isEmpty(); });
}

QString decodeListText(const QByteArray& bytes) {
    // Stateless, because the bytes are the whole text: a sequence cut short at the end is an
    // error, not a part kept for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // One invalid sequence sends the whole text to Windows-1251. "шт" in that encoding is the
    // bytes F8 F2, and F8 cannot occur in UTF-8, so such a list is recognised.
    if (utf8.hasError())
        return db::fromWin1251(bytes);
    // A mark left in place would become part of the first cell and spoil the match of a code or a
    // title there.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

QChar guessDelimiter(const QString& text) {
    // The cut bounds the work on a large file; the guess needs only the first lines.
    const QStringList lines = text.left(64 * 1024).split(u'\n');
    for (QChar d : {u'\t', u';', u','}) {
        int with = 0;
        int filled = 0;
        for (const QString& line : lines.first(std::min<qsizetype>(lines.size(), GuessRows))) {
            if (line.trimmed().isEmpty())
                continue;
            ++filled;
            if (line.contains(d))
                ++with;
        }
        // Most lines hold it (a comma also in decimal fractions: then ';' came first).
        if (filled > 0 && with * 2 >= filled)
            return d;
    }
    // No separator is common enough; rowsOfText() then decides for each line by itself.
    return {};
}

std::vector<ListRow> rowsOfText(const QString& text, QChar delimiter) {
    std::vector<ListRow> rows;
    // A final line break leaves an empty piece at the end, which is no row; an empty text gives no
    // rows at all. Blank lines in between stay, so that the line numbers agree with the source.
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    rows.reserve(std::size_t(lines.size()));
    int lineNo = 0;
    for (QString line : lines) {
        // Lines are split at the line feed, so text with Windows line ends still has a carriage
        // return here.
        if (line.endsWith(u'\r'))
            line.chop(1);
        ListRow row;
        row.lineNo = ++lineNo;
        row.text = line.trimmed();
        QChar d = delimiter;
        if (d.isNull())
            d = line.contains(u'\t') ? u'\t' : line.contains(u';') ? u';' : QChar();
        // Without a separator the line stays one cell and its quotes are kept as they are.
        row.cells = d.isNull() ? QStringList{line.trimmed()} : splitCsvLine(line, d);
        // Empty cells at the end are cut, down to one cell: "SU-1;4;;" becomes two cells. "SU-1;;"
        // becomes one, so resolveList() reads it as free text, with a quantity of one.
        while (row.cells.size() > 1 && row.cells.last().isEmpty())
            row.cells.removeLast();
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<db::Fixed4> parseQuantity(const QString& text) {
    const QRegularExpressionMatch m = quantityPattern().match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    QString number = m.captured(1);
    // Buyers write either decimal sign; the number goes to Fixed4 with a point, "4,5 шт" as "4.5".
    number.replace(u',', u'.');
    const std::optional<db::Fixed4> q = db::Fixed4::parse(number);
    // The pattern lets "0" and "0,00" through; a quantity must be above zero, so they are refused
    // here.
    if (!q || q->units <= 0)
        return std::nullopt;
    return q;
}

int columnCount(const std::vector<ListRow>& rows) {
    qsizetype most = 0;
    int seen = 0;
    // Blank rows are not counted among the first rows, so a list that starts with empty lines
    // still shows its width. No filled row gives 0.
    for (const ListRow& row : rows) {
        if (row.blank())
            continue;
        most = std::max(most, row.cells.size());
        if (++seen >= GuessRows)
            break;
    }
    return int(most);
}

ListColumns guessColumns(const std::vector<ListRow>& rows) {
    // Pointers into `rows`, which does not change during the guess. Rows of one cell say nothing
    // about columns and are left out.
    std::vector<const ListRow*> first;
    for (const ListRow& row : rows) {
        if (row.blank() || row.cells.size() < 2)
            continue;
        first.push_back(&row);
        if (first.size() >= std::size_t(GuessRows))
            break;
    }
    ListColumns columns;
    if (first.empty())
        return columns; // free text
    const QStringList& top = first.front()->cells;
    // A title row has no cell that reads as a quantity and at least one letter, and a row follows
    // it. "Код;Кол-во" passes; "SU-1;4" does not, because 4 is a quantity.
    const bool titled = std::none_of(top.begin(), top.end(),
                                     [](const QString& c) { return bool(parseQuantity(c)); }) &&
                        std::any_of(top.begin(), top.end(), hasLetter) && first.size() > 1;
    const int width = columnCount(rows);
    if (titled) {
        columns.titleRow = true;
        static const QRegularExpression codeTitles(QStringLiteral("код|артикул|code|sku|art|номер"),
                                                   QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression quantityTitles(QStringLiteral("кол|qty|quant|шт|заказ"),
                                                       QRegularExpression::CaseInsensitiveOption);
        const int q = titleColumn(top, quantityTitles);
        const int c = titleColumn(top, codeTitles);
        // One title can match both lists of words: "Код заказа" holds "код" and "заказ". Then q
        // equals c, the titles settle nothing, and the columns are found by counting below.
        if (q >= 0 && c >= 0 && q != c) {
            columns.code = c;
            columns.quantity = q;
            return columns;
        }
        // The title row must not count as data; a titled list has at least one more row, so
        // `first` does not become empty.
        first.erase(first.begin());
    }
    // The quantity: the last column that is a number in most rows; the code: the first other
    // filled column.
    std::vector<int> numbers(std::size_t(width), 0);
    std::vector<int> filled(std::size_t(width), 0);
    for (const ListRow* row : first)
        for (qsizetype i = 0; i < row->cells.size(); ++i) {
            if (!row->cells[i].isEmpty())
                ++filled[std::size_t(i)];
            if (parseQuantity(row->cells[i]))
                ++numbers[std::size_t(i)];
        }
    // Half of the rows, rounded up: 5 rows need 3, 4 rows need 2.
    const int half = int(first.size() + 1) / 2;
    // Goes from the right, so of two number columns the later is taken as the quantity.
    for (int i = width - 1; i >= 0 && columns.quantity < 0; --i)
        if (numbers[std::size_t(i)] >= half && numbers[std::size_t(i)] > 0)
            columns.quantity = i;
    // No column is mostly numbers: the last one is taken. It must not stay at -1, which would turn
    // every row into free text.
    if (columns.quantity < 0)
        columns.quantity = width - 1;
    // The answer if no other column is filled in half of the rows: the first column that is not
    // the quantity.
    columns.code = columns.quantity == 0 ? 1 : 0;
    for (int i = 0; i < width; ++i)
        if (i != columns.quantity && filled[std::size_t(i)] >= half) {
            columns.code = i;
            break;
        }
    return columns;
}

void ListLine::choose(const ListProduct& p) {
    // Set even when the quantity turns out bad, so the line keeps the product the buyer picked;
    // placeable() still refuses it by its outcome.
    product = p;
    if (wanted.units <= 0) { // the quantity is still no number
        placed = {};
        outcome = ListOutcome::BadQuantity;
        return;
    }
    // `wanted` keeps the amount asked for and the fitted one goes to `placed`, so choosing another
    // product later starts from the buyer's own number and not from an already rounded one.
    const db::PackFit fit = db::fitToPack(wanted, p.inPack);
    placed = fit.quantity;
    outcome = fit.rounded ? ListOutcome::Rounded : ListOutcome::Added;
}

std::vector<ListLine> resolveList(db::Transaction& read, const std::vector<ListRow>& rows,
                                  const ListColumns& columns,
                                  const std::function<bool(int done)>& progress) {
    CodeLookup lookup(read);
    std::vector<ListLine> result;
    result.reserve(rows.size());
    // Starts as true when there is no title row, which turns off the title check below.
    bool titleSeen = !columns.titleRow;
    int done = 0;
    // The codes of each chunk of rows are looked up together.
    constexpr std::size_t Chunk = 1024;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const ListRow& row = rows[index];
        // Collects every code the loop below may ask for in this chunk. The choice between columns
        // and free text must stay the same as below; a code missed here is still found, but by its
        // own queries.
        if (index % Chunk == 0) {
            QStringList codes;
            for (std::size_t i = index; i < std::min(rows.size(), index + Chunk); ++i) {
                const ListRow& r = rows[i];
                if (r.blank())
                    continue;
                if (r.cells.size() > 1 && columns.quantity >= 0) {
                    codes << r.cells.value(columns.code);
                } else {
                    const QString text = r.cells.join(u' ');
                    for (const Reading& reading : freeReadings(text))
                        codes << reading.code;
                    // The first word alone, for the last attempt below ("SU-1 много").
                    codes << text.section(QRegularExpression(QStringLiteral("\\s")), 0, 0,
                                          QString::SectionSkipEmpty);
                }
            }
            lookup.prefetch(codes);
        }
        // Called after each 256 rows, blank ones included, and once more at the end: 600 rows give
        // 256, 512 and 600. Without a callback `done` is not counted.
        if (progress && ++done % 256 == 0 && !progress(done))
            return {};
        // A new line has the outcome Skipped, so blank and title rows are added just as they are.
        ListLine line;
        line.lineNo = row.lineNo;
        line.source = row.source();
        if (row.blank()) {
            result.push_back(std::move(line));
            continue;
        }
        // The title row is the first row with more than one cell, as in guessColumns(); a heading
        // of one cell above it is read like any other line.
        if (!titleSeen && row.cells.size() > 1) {
            titleSeen = true;
            result.push_back(std::move(line));
            continue;
        }
        std::vector<Reading> readings;
        const bool cells = row.cells.size() > 1 && columns.quantity >= 0;
        if (cells) {
            // value() gives an empty string for a column the row does not reach, so short rows
            // need no check of their own.
            readings.push_back({row.cells.value(columns.code), row.cells.value(columns.quantity)});
        } else {
            readings = freeReadings(row.cells.join(u' '));
        }
        // `taken` points into `readings` or at `rest`, so both are declared outside the blocks
        // that fill them and live until the line is done.
        const std::vector<ListProduct>* found = nullptr;
        const Reading* taken = nullptr;
        Reading rest;
        // The first reading whose code has a product wins; the order of freeReadings() matters
        // only when more than one reading would match.
        for (const Reading& r : readings) {
            const std::vector<ListProduct>& f = lookup.find(r.code);
            if (!f.empty()) {
                found = &f;
                taken = &r;
                break;
            }
        }
        // A known code followed by words that are no quantity ("SU-1 много").
        if (!found && !cells) {
            const QString text = row.cells.join(u' ').trimmed();
            const qsizetype blank = text.indexOf(QRegularExpression(QStringLiteral("\\s")));
            // A line of one word has no blank and was already looked up whole.
            if (blank > 0) {
                rest = {text.left(blank), text.mid(blank).trimmed()};
                const std::vector<ListProduct>& f = lookup.find(rest.code);
                if (!f.empty()) {
                    found = &f;
                    taken = &rest;
                }
            }
        }
        // When nothing was found, the likeliest reading is shown to the buyer and used for the
        // nearest products.
        const Reading& r = taken ? *taken : readings.front();
        line.code = r.code.trimmed();
        line.quantityText = r.quantity.trimmed();
        // A free line without a quantity means one. An empty quantity cell is not taken as one:
        // parseQuantity() refuses it and a known code ends as BadQuantity.
        const std::optional<db::Fixed4> quantity = line.quantityText.isEmpty() && !cells
                                                       ? db::Fixed4::fromInt(1)
                                                       : parseQuantity(line.quantityText);
        // Kept for unknown and ambiguous codes too, so that a later choose() can fit the quantity
        // to the product picked.
        if (quantity)
            line.wanted = *quantity;
        // An unknown code comes before a bad quantity, and a bad quantity before several products;
        // in that second case the first of the products is set.
        if (!found) {
            line.outcome = ListOutcome::NotFound;
            line.choices = lookup.nearest(line.code);
        } else if (!quantity) {
            line.outcome = ListOutcome::BadQuantity;
            line.product = found->front();
        } else if (found->size() > 1) {
            line.outcome = ListOutcome::Several;
            line.choices = *found;
        } else {
            line.choose(found->front());
        }
        result.push_back(std::move(line));
    }
    // The last report gives the full count; its answer is ignored, since the work is done.
    if (progress)
        progress(done);
    return result;
}

std::vector<ListProduct> listProducts(db::Transaction& read, const std::vector<int>& ids) {
    db::Statement s(read, QStringLiteral("select name, fullname, in_pack from products "
                                         "where id_product = ?"));
    std::vector<ListProduct> result;
    // One prepared statement is run once per id, which keeps the order given; an id that comes
    // twice gives two products.
    for (int id : ids) {
        s.setParams({id});
        s.execute();
        if (s.fetch())
            result.push_back(
                {id, s.value(0).toString(), s.value(1).toString(), s.value(2).toFixed()});
        s.close();
    }
    return result;
}

std::vector<ListProduct> suggestProducts(db::Transaction& read, const QString& text, int limit) {
    // A text with nothing left to compare, such as an empty one, is not sent to the search.
    if (wholeCode(text).isEmpty())
        return {};
    return listProducts(read, db::searchProducts(read, text, limit).ids);
}

QString unplacedText(const std::vector<ListLine>& lines) {
    QString text;
    // Blank rows and the title row are left out as well: they ask for nothing, so they are no
    // failures.
    for (const ListLine& line : lines)
        if (!line.placeable() && line.outcome != ListOutcome::Skipped)
            text += line.source + u'\n';
    return text;
}

} // namespace vendra::update
