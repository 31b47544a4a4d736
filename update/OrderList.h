#pragma once

#include "db/Fixed4.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace vendra::db {
class Transaction;
}

namespace vendra::update {

// A buyer's list of codes and quantities, as pasted or read from a file: each row its cells
// (one cell for a line of free text such as "SU-000001 x 4").
struct ListRow {
    int lineNo = 0; // 1-based, as the buyer sees it in the source
    QStringList cells;
    QString text; // the line as it came; empty for a spreadsheet's row
    bool blank() const;
    // The row as it came, else its cells joined by a tab.
    QString source() const { return text.isEmpty() ? cells.join(u'\t') : text; }
};

// Text bytes of a list: UTF-8 (with or without its mark) when they are valid UTF-8, else
// Windows-1251.
QString decodeListText(const QByteArray& bytes);
// The cell separator of a delimited text: a tab, ';' or ',' as its first lines hold them; a
// null character when none does.
QChar guessDelimiter(const QString& text);
// The rows of a text: each line split at `delimiter`; a line without it is one cell. A null
// delimiter splits each line at a tab, else at ';', else not at all (a pasted list of mixed
// lines). Double quotes around a cell are read as a CSV writer writes them.
std::vector<ListRow> rowsOfText(const QString& text, QChar delimiter = {});

// A quantity as a buyer writes it: "4", "4,5", "4 шт", "x 3", "3шт."; empty when it is not one
// or is not positive.
std::optional<db::Fixed4> parseQuantity(const QString& text);

// Which cells of the rows with more than one cell hold the code and the quantity, and whether
// the first row is a title row.
struct ListColumns {
    int code = 0;
    int quantity = -1; // -1: none, each row is read as free text
    bool titleRow = false;
    bool operator==(const ListColumns&) const = default;
};
// A guess from the first rows: the titles' words where there is a title row ("код",
// "артикул", "кол-во"...), else the column of numbers for the quantity and the first other
// filled column for the code.
ListColumns guessColumns(const std::vector<ListRow>& rows);
// How many cells the widest of the first rows has.
int columnCount(const std::vector<ListRow>& rows);

// A product a list's line may become.
struct ListProduct {
    int id = 0;
    QString code; // NAME
    QString name; // FULLNAME
    db::Fixed4 inPack;
};

// What a line of the list became.
enum class ListOutcome {
    Added,       // the product, the quantity as asked
    Rounded,     // the product, the quantity rounded up to whole packs
    Several,     // several products share the code exactly: the buyer picks one
    NotFound,    // no product has the code: the nearest are offered
    BadQuantity, // the code is known, the quantity is not a number
    Skipped,     // a blank line or the title row
};

struct ListLine {
    int lineNo = 0;
    QString source;
    QString code;         // the code as read from the line
    QString quantityText; // the quantity as read; empty when the line has none
    db::Fixed4 wanted;    // the quantity asked for (1 when the line names none)
    db::Fixed4 placed;    // rounded to whole packs of `product`
    ListOutcome outcome = ListOutcome::Skipped;
    std::optional<ListProduct> product;
    std::vector<ListProduct> choices; // Several: those sharing the code; NotFound: the nearest
    // Whether the line goes into the request: it has a product and a quantity.
    bool placeable() const {
        return product && (outcome == ListOutcome::Added || outcome == ListOutcome::Rounded);
    }
    // Takes `p` for the line (the buyer's pick among the choices) and fits the quantity.
    void choose(const ListProduct& p);
};

// Resolves every row to a product through the search: a code or original code that matches
// the line's code exactly (in any spelling the search reads alike) is taken; several such are
// offered to pick from; none: the three nearest hits. Every row gives one line, in order.
// `progress` is called now and then with the rows done; returning false stops the work
// (the result is then empty). Reads through the given transaction.
std::vector<ListLine> resolveList(db::Transaction& read, const std::vector<ListRow>& rows,
                                  const ListColumns& columns,
                                  const std::function<bool(int done)>& progress = {});

// The products of these ids, in their order; ids that are gone are left out.
std::vector<ListProduct> listProducts(db::Transaction& read, const std::vector<int>& ids);
// What the search offers for a code being typed: its first `limit` hits, exact codes first.
std::vector<ListProduct> suggestProducts(db::Transaction& read, const QString& text, int limit);

// The source lines that cannot be placed, one a line: what the buyer copies out.
QString unplacedText(const std::vector<ListLine>& lines);

} // namespace vendra::update
