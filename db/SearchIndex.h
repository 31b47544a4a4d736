#pragma once

#include "Statement.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <vector>

namespace vendra::db {

class Transaction;

// The catalogue's word index (table SEARCH_TERMS, db/schema/01_tables.sql): a trigger queues
// every product whose code, original code, name or description changed, and this brings
// their terms up to date in the caller's (write) transaction and empties the queue; an empty
// index it fills from every product. The import calls it before it commits; so does the
// upgrade that creates the index. Returns how many products it indexed. The products' terms
// are worked out on `threads` threads (0: as many as suit the machine) while the calling one
// reads the queue; the index comes out the same on any number.
std::int64_t updateSearchIndex(Transaction& write, int threads = 0);

// What a search found, in the order the list shows it: an exact code or original code
// first, then the products whose name starts with the words, then the rest in code order.
struct SearchHits {
    std::vector<int> ids;   // ID_PRODUCT
    std::int64_t count = 0; // every hit, whatever the limit
    // The words searched for when a word was read from the other keyboard layout or
    // corrected ("термостат" for "ntvjcnfn"); empty when the text was searched as typed.
    QString searchedFor;
};

// From this many hits on, their order comes from the catalogue's order of the products
// (db/SearchOrder.h) instead of their rows.
inline constexpr std::size_t OrderedByCatalogueFrom = 2048;

// Every word of the text must match a term of the product (in any order): a term that starts
// with it, or that shares its Russian stem. A word that matches nothing is tried as typed on
// the other keyboard layout, then, from MinCorrectedLength letters on, with one letter wrong.
// At most `limit` ids when it is positive. Reads through the given transaction.
SearchHits searchProducts(Transaction& read, const QString& text, int limit = 0);

// The products that may have this whole code or original code, in any spelling the search
// reads alike ("su000001", "SU 000001" for "SU-000001"): those of the index's one term for
// it, sorted. A term is shared by every product that has it as a word or a part, so the
// caller compares the codes themselves. Its statement is prepared once, for many look-ups.
class WholeCodeLookup {
public:
    explicit WholeCodeLookup(Transaction& read);
    std::vector<int> candidates(const QString& code);
    // The candidates of many codes at once, by wholeCode(); a code without any is left out.
    // A few reads of the index for all of them.
    std::map<QString, std::vector<int>> candidates(const QStringList& codes);
    // Products near a code that none has: those of the terms that start with the longest
    // beginning of its whole code (at least half of it) that any term starts with; at most
    // `limit`, in the terms' order.
    std::vector<int> near(const QString& code, int limit);
    // The code as the index keeps it whole: search::foldedCode of its normalized text without
    // the separators.
    static QString wholeCode(const QString& code);

private:
    Transaction& read_;
    Statement terms_;
    Statement starting_;
};

} // namespace vendra::db
