#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace vendra::db {
class Transaction;
}

namespace vendra::update {

class TTextFileParser;
struct ImportLayout;

// What a replacing catalogue package changes, found before any of its records is called by
// reading the catalogue's rows in the import's transaction beside the file's records. A record
// is left out only when the procedure would certainly have found its row as the record lists
// it; any doubt (a text Windows-1251 cannot hold, a flag outside its column, a key the file
// lists twice) leaves the record to the procedure, which decides as before. A file whose keys
// are not all plain integers is not planned at all: it goes record by record, and its failing
// record is named by the procedure's own error.

// The products file (ProductsLayout's parameters).
struct ProductsPlan {
    // For each record: it lists a product, not withdrawn, exactly as the catalogue holds it.
    std::vector<char> unchanged;
    // The products the file does not list that are not withdrawn yet, in ascending order: the
    // withdrawal candidates, which the withdrawal procedure checks row by row as the pass over
    // the whole table does.
    std::vector<std::int32_t> unlisted;
};
std::optional<ProductsPlan> PlanProducts(db::Transaction& transaction, TTextFileParser& reader,
                                         const ImportLayout& layout);

// The kits file (PartsLayout's parameters): the calls that turn the catalogue's kit rows into
// those the file leaves (a pair whose last record is not a deletion), each a deletion of a row
// the file no longer lists or an insertion of one it adds, with the record that named the pair
// (-1 for a row the file does not name). Nothing else needs removing after them.
struct KitCall {
    int record;
    bool deletion;
    std::uint64_t pair; // the kit in the high half, the part in the low one

    // The values bound for the call, in PartsLayout's parameter order.
    std::vector<QString> values() const;
};
std::optional<std::vector<KitCall>> PlanKits(db::Transaction& transaction, TTextFileParser& reader,
                                             const ImportLayout& layout);

} // namespace vendra::update
