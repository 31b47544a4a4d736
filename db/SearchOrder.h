#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vendra::db {

class Transaction;

// What the search keeps of every product to order a long list of hits without reading their
// rows (table SEARCH_ORDER, db/schema/01_tables.sql): the products in the list's code order,
// a short hash of each one's whole code and whole original code (the exact code comes first),
// and the first words of its name (then the names that start with the searched words). A
// word that leads the names of a few products only is kept as its first letters: a search
// reads the rows of the few products such a beginning leaves undecided.
class CatalogueOrder {
public:
    // The name's words kept, from its first.
    static constexpr int LeadWords = 3;
    // A word that leads fewer names than this (at any of the kept places) is cut to CutLength
    // letters.
    static constexpr int MinShared = 3;
    static constexpr int CutLength = 3;

    struct Word {
        QString text; // normalized (search::words)
        bool cut = false;
        bool operator==(const Word&) const = default;
    };

    // The generation of the order: a hash of it as it is kept, so that a changed order has
    // another one.
    std::int64_t generation = 0;
    std::vector<int> ids; // ID_PRODUCT, in code order
    // By place in code order.
    std::vector<std::uint16_t> codeHash, originalHash;
    // LeadWords per place in code order: 1 + the index of the word in `words`, 0 where the name
    // has no word there.
    std::vector<std::uint32_t> leads;
    std::vector<Word> words;

    // leads[place * LeadWords + word], from a copy of half the size where the words are few
    // enough (index() makes it; a search keeps the order in memory).
    std::uint32_t lead(std::size_t place, int word) const {
        const std::size_t at = place * LeadWords + std::size_t(word);
        return narrowLeads_.empty() ? leads[at] : narrowLeads_[at];
    }

    // The place of a product in code order; -1 for one the order does not hold.
    int placeOf(int id) const;
    // Fills placeOf's table and lead()'s copy (leads then empty); once, before a search.
    void index();

    // The hash kept of a whole code (WholeCodeLookup::wholeCode); equal codes have equal ones.
    static std::uint16_t codeHashOf(const QString& wholeCode);
    // Whether two codes come in this order in the list (its code order, ties by id).
    static bool codeBefore(const QString& codeA, int idA, const QString& codeB, int idB);

    // As SEARCH_ORDER.PRODUCTS keeps it, and back; nothing for bytes this program did not write.
    QByteArray encoded() const;
    static std::optional<CatalogueOrder> decoded(const QByteArray& bytes);

private:
    std::vector<std::uint16_t> narrowLeads_;
    int firstId_ = 0;
    std::vector<int> placeById_;              // from firstId_ on, when the ids are dense
    std::vector<std::pair<int, int>> sparse_; // (id, place) sorted, otherwise
};

// Brings the order up to date in the import's (write) transaction: with the products the
// search queue holds, before the word index takes them from it; anew from every product when
// the order or the index is empty or the queue holds many products. Nothing for a catalogue
// without SEARCH_ORDER (before its upgrade block). Called by updateSearchIndex.
void updateSearchOrder(Transaction& write);

// The order of the catalogue as the transaction sees it, read once per generation and kept
// for the searches that follow; null for a catalogue without one.
std::shared_ptr<const CatalogueOrder> catalogueOrder(Transaction& read);

} // namespace vendra::db
