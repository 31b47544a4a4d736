#include "SearchIndex.h"

#include "SearchOrder.h"
#include "SearchTerms.h"
#include "Statement.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <optional>

namespace vendra::db {

namespace {

using search::Term;

// A term's products travel as text: each id as the difference to the one before (the first
// as itself, zigzagged to keep it positive), five bits to a character from '0' on, the sixth
// bit telling that more characters of the same number follow. A row holds as many as
// SEARCH_TERMS.PRODUCTS does; the engine keeps the unused rest of a text column too
// (compressed), so a longer one would make every term of a single product (most codes) cost
// more.
constexpr int PartLength = 250;

void appendNumber(QString& text, std::uint64_t value) {
    do {
        const unsigned bits = unsigned(value & 31u);
        value >>= 5;
        text += QChar(char16_t(u'0' + (bits | (value ? 32u : 0u))));
    } while (value);
}

// A part's first product, as itself.
void appendFirst(QString& text, std::int64_t id) {
    appendNumber(text, id >= 0 ? std::uint64_t(id) << 1 : (std::uint64_t(-id) << 1) - 1);
}

// The products as the parts of a term's rows.
QStringList packedProducts(const std::vector<int>& ids) {
    QStringList parts;
    QString part;
    std::int64_t previous = 0;
    for (const int id : ids) {
        QString number;
        if (part.isEmpty())
            appendFirst(number, id);
        else
            appendNumber(number, std::uint64_t(std::int64_t(id) - previous));
        if (part.size() + number.size() > PartLength) {
            parts << part;
            part.clear();
            number.clear();
            appendFirst(number, id);
        }
        part += number;
        previous = id;
    }
    if (!part.isEmpty())
        parts << part;
    return parts;
}

// Appends the products of one part to ids.
void unpackProducts(const QString& part, std::vector<int>& ids) {
    std::uint64_t value = 0;
    int shift = 0;
    bool first = true;
    std::int64_t previous = 0;
    for (QChar c : part) {
        const unsigned bits = unsigned(c.unicode() - u'0');
        value |= std::uint64_t(bits & 31u) << shift;
        shift += 5;
        if (bits & 32u)
            continue;
        if (first) {
            previous = (value & 1u) ? -std::int64_t((value + 1) >> 1) : std::int64_t(value >> 1);
            first = false;
        } else {
            previous += std::int64_t(value);
        }
        ids.push_back(int(previous));
        value = 0;
        shift = 0;
    }
}

void sortUnique(std::vector<int>& ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

// What the queue changes in one term's products.
struct TermChange {
    QString stem;
    std::vector<int> added, removed;
};

std::vector<Term> termsOf(const Statement& row, int first) {
    return search::productTerms(row.value(first).toString(), row.value(first + 1).toString(),
                                row.value(first + 2).toString(), row.value(first + 3).toString());
}

// The rows of new terms, written many to one statement: the engine's cost of a statement is
// much of an insert's. The colon before each variable stands apart from its name, since the
// statement would take ":NAME" for a parameter of its own.
class TermRows {
public:
    explicit TermRows(Transaction& write)
        : one_(write, QStringLiteral("insert into search_terms (term, part, stem, products) "
                                     "values (?, ?, ?, ?)")),
          many_(write, manySql()) {}

    void add(const QString& term, int part, const QString& stem, const QString& products) {
        pending_.push_back({term, part, stem.isEmpty() ? DbValue() : DbValue(stem), products});
        if (pending_.size() < Batch)
            return;
        std::vector<DbValue> values;
        values.reserve(Batch * 4);
        for (const std::vector<DbValue>& row : pending_)
            values.insert(values.end(), row.begin(), row.end());
        many_.setParams(values);
        many_.execute();
        pending_.clear();
    }
    void finish() {
        for (const std::vector<DbValue>& row : pending_) {
            one_.setParams(row);
            one_.execute();
        }
        pending_.clear();
    }

private:
    static constexpr std::size_t Batch = 32;
    static QString manySql() {
        QStringList params, inserts;
        for (std::size_t i = 0; i < Batch; ++i) {
            params << QStringLiteral("T%1 VARCHAR(40) = ?, P%1 SMALLINT = ?, S%1 VARCHAR(40) = ?, "
                                     "R%1 VARCHAR(250) = ?")
                          .arg(i);
            inserts << QStringLiteral("INSERT INTO SEARCH_TERMS (TERM, PART, STEM, PRODUCTS) "
                                      "VALUES (: T%1, : P%1, : S%1, : R%1);")
                           .arg(i);
        }
        return QStringLiteral("EXECUTE BLOCK (%1) AS BEGIN %2 END")
            .arg(params.join(QStringLiteral(", ")), inserts.join(u' '));
    }

    Statement one_, many_;
    std::vector<std::vector<DbValue>> pending_;
};

} // namespace

std::int64_t updateSearchIndex(Transaction& write) {
    // The order of the hits reads the queue too, before it is emptied here.
    updateSearchOrder(write);
    // An empty index holds no product: the queue has none of them then (the trigger queues
    // nothing for it), and every product is new to it.
    Statement any(write, QStringLiteral("select first 1 1 from search_terms"));
    any.execute();
    const bool empty = !any.fetch();
    any.close();
    Statement queued(
        write,
        empty ? QStringLiteral("select p.id_product, 0, null, null, null, null, p.id_product, "
                               "p.name, p.shortcode, p.fullname, p.description from products p")
              : QStringLiteral("select q.id_product, q.indexed, q.name, q.shortcode, q.fullname, "
                               "q.description, p.id_product, p.name, p.shortcode, p.fullname, "
                               "p.description from search_queue q left join products p on "
                               "p.id_product = q.id_product"));
    QHash<QString, TermChange> changes;
    std::int64_t indexed = 0;
    queued.execute();
    while (queued.fetch()) {
        const int product = queued.value(0).toInt();
        std::vector<Term> before, after;
        if (queued.value(1).toInt() == 1)
            before = termsOf(queued, 2);
        if (!queued.value(6).isNull())
            after = termsOf(queued, 7);
        for (const Term& term : before)
            if (std::find(after.begin(), after.end(), term) == after.end())
                changes[term.term].removed.push_back(product);
        for (const Term& term : after)
            if (std::find(before.begin(), before.end(), term) == before.end()) {
                TermChange& change = changes[term.term];
                change.stem = term.stem;
                change.added.push_back(product);
            }
        ++indexed;
    }
    queued.close();
    Statement(write, QStringLiteral("delete from search_queue")).execute();
    if (indexed == 0)
        return 0;

    Statement read(write, QStringLiteral("select stem, products from search_terms where term = ? "
                                         "order by part"));
    Statement drop(write, QStringLiteral("delete from search_terms where term = ?"));
    TermRows rows(write);
    // In the order of the terms, so that the engine adds to its index at the end, page after
    // page, as it fills pages best.
    QStringList terms = changes.keys();
    std::sort(terms.begin(), terms.end());
    for (const QString& term : terms) {
        const auto change = changes.find(term);
        std::vector<int> products;
        QString stem = change->stem;
        bool stored = false;
        if (!empty) {
            read.setParam(0, term);
            read.execute();
            while (read.fetch()) {
                stored = true;
                if (stem.isEmpty())
                    stem = read.value(0).toString();
                unpackProducts(read.value(1).toString(), products);
            }
            read.close();
        }
        if (!stored && change->added.empty())
            continue;
        sortUnique(change->removed);
        std::erase_if(products, [&](int id) {
            return std::binary_search(change->removed.begin(), change->removed.end(), id);
        });
        products.insert(products.end(), change->added.begin(), change->added.end());
        sortUnique(products);
        if (stored) {
            drop.setParam(0, term);
            drop.execute();
        }
        const QStringList parts = packedProducts(products);
        for (qsizetype part = 0; part < parts.size(); ++part)
            rows.add(term, int(part), stem, parts[part]);
    }
    rows.finish();
    return indexed;
}

namespace {

// The words of a run of the text between blanks as they were looked up, and the products of
// each.
struct ChunkMatch {
    QStringList words;
    std::vector<std::vector<int>> products;
};

// What a term may begin with: the letters of both alphabets and the digits (the index reads Ё
// as Е).
const QString& termInitials() {
    static const QString initials = [] {
        QString all;
        for (char16_t letter = u'\u0410'; letter <= u'\u042F'; ++letter) // А to Я
            all += QChar(letter);
        for (char letter = 'A'; letter <= 'Z'; ++letter)
            all += QLatin1Char(letter);
        for (char digit = '0'; digit <= '9'; ++digit)
            all += QLatin1Char(digit);
        return all;
    }();
    return initials;
}

// As many words as the look-up of a word's first-letter edits reads at once: each initial
// instead of the first letter and before it, the word without its first letter, and with its
// first two swapped.
qsizetype firstLetterEditCount() {
    return 2 * termInitials().size() + 2;
}

// The words one letter from the word whose edit is at its first letter, each once, none longer
// than a term: the first letter wrong, missing or one too many, the first two swapped.
QStringList firstLetterEdits(const QString& word) {
    QStringList edits;
    auto add = [&](const QString& edit) {
        if (!edit.isEmpty() && edit.size() <= search::TermLength && edit != word &&
            !edits.contains(edit))
            edits << edit;
    };
    for (const QChar initial : termInitials()) {
        add(initial + word.mid(1));
        add(initial + word);
    }
    add(word.mid(1));
    if (word.size() >= 2)
        add(word.mid(1, 1) + word.left(1) + word.mid(2));
    return edits;
}

class Lookup {
public:
    // Every look-up reads the terms along the primary key: a stem is the beginning of its
    // words, a word with one letter wrong past its first starts with that letter, and the
    // words whose first letter is wrong are read by name.
    explicit Lookup(Transaction& read)
        : terms_(read, QStringLiteral("select term, stem, products from search_terms where term "
                                      "starting with ? or term starting with ? or term starting "
                                      "with ?")),
          stemOf_(read, QStringLiteral("select first 1 stem from search_terms where term = ?")),
          near_(read, QStringLiteral("select term from search_terms where term starting with ? "
                                     "and char_length(term) between ? and ?")),
          firstLetterNear_(read) {}

    // The products of the terms that start with the word (as it is, and as a code) or
    // share its stem; sorted, each once.
    std::vector<int> matching(const QString& word) {
        const QString wordStem = search::stem(word);
        const QString folded = search::foldedCode(word);
        terms_.setParams({word, folded, wordStem.isEmpty() ? word : wordStem});
        return products([&](const QString& term, const QString& termStem) {
            return term.startsWith(word) || term.startsWith(folded) ||
                   (!wordStem.isEmpty() && termStem == wordStem);
        });
    }

    // The products of exactly this term, or of its stem.
    std::vector<int> exactly(const QString& term) {
        stemOf_.setParam(0, term);
        stemOf_.execute();
        const QString termStem = stemOf_.fetch() ? stemOf_.value(0).toString() : QString();
        stemOf_.close();
        const QString from = termStem.isEmpty() ? term : termStem;
        terms_.setParams({from, from, from});
        return products([&](const QString& found, const QString& foundStem) {
            return found == term || (!termStem.isEmpty() && foundStem == termStem);
        });
    }

    // The index's term one letter away from the word, if there is one: among several, the
    // one that keeps the word's length, then the first in the alphabet.
    std::optional<QString> correction(const QString& word) {
        std::vector<QString> found;
        auto take = [&](Statement& terms) {
            terms.execute();
            while (terms.fetch()) {
                const QString term = terms.value(0).toString();
                if (term != word && search::withinOneEdit(word, term))
                    found.push_back(term);
            }
            terms.close();
        };
        near_.setParams({word.left(1), int(word.size() - 1), int(word.size() + 1)});
        take(near_);
        if (const QStringList edits = firstLetterEdits(word); !edits.isEmpty())
            take(firstLetterNear(edits));
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        if (found.empty())
            return std::nullopt;
        std::sort(found.begin(), found.end(), [&](const QString& a, const QString& b) {
            const bool aSame = a.size() == word.size(), bSame = b.size() == word.size();
            return aSame != bSame ? aSame : a < b;
        });
        return found.front();
    }

    // Every word's products, each word corrected when it matches nothing and `correct` is
    // set; nothing when a word still matches nothing.
    std::optional<ChunkMatch> resolve(const QStringList& words, bool correct) {
        if (words.isEmpty())
            return std::nullopt;
        ChunkMatch match;
        for (const QString& word : words) {
            std::vector<int> products = matching(word);
            QString used = word;
            if (products.empty() && correct && word.size() >= search::MinCorrectedLength) {
                if (const std::optional<QString> corrected = correction(word)) {
                    products = exactly(*corrected);
                    used = *corrected;
                }
            }
            if (products.empty())
                return std::nullopt;
            match.words << used;
            match.products.push_back(std::move(products));
        }
        return match;
    }

private:
    // The statement that reads which of the edits (firstLetterEdits, at least one) are terms,
    // prepared at its first use, with its parameters bound.
    Statement& firstLetterNear(const QStringList& edits) {
        if (!firstLetterNear_.isPrepared()) {
            QStringList marks;
            for (qsizetype i = 0; i < firstLetterEditCount(); ++i)
                marks << QStringLiteral("?");
            firstLetterNear_.prepare(
                QStringLiteral("select term from search_terms where term in (%1)")
                    .arg(marks.join(u',')));
        }
        std::vector<DbValue> params;
        for (qsizetype i = 0; i < firstLetterEditCount(); ++i) // the last edit again for any left
            params.emplace_back(edits[std::min(i, edits.size() - 1)]);
        firstLetterNear_.setParams(params);
        return firstLetterNear_;
    }

    // The products of the terms read by terms_ that `wanted` takes.
    template <class Wanted> std::vector<int> products(Wanted wanted) {
        std::vector<int> ids;
        terms_.execute();
        while (terms_.fetch())
            if (wanted(terms_.value(0).toString(), terms_.value(1).toString()))
                unpackProducts(terms_.value(2).toString(), ids);
        terms_.close();
        sortUnique(ids);
        return ids;
    }

    Statement terms_, stemOf_, near_, firstLetterNear_;
};

void intersect(std::optional<std::vector<int>>& hits, const std::vector<int>& more) {
    if (!hits) {
        hits = more;
        return;
    }
    std::vector<int> both;
    std::set_intersection(hits->begin(), hits->end(), more.begin(), more.end(),
                          std::back_inserter(both));
    *hits = std::move(both);
}

// A word of the search as a product's name is compared with it.
struct SearchedWord {
    explicit SearchedWord(const QString& word)
        : text(word), folded(search::foldedCode(word)), stem(search::stem(word)) {}
    // Whether it matches this word of a name.
    bool matches(const QString& nameWord) const {
        // A stem is the beginning of its word: a name's word that does not start with it
        // has another.
        return nameWord.startsWith(text) || search::foldedCode(nameWord).startsWith(folded) ||
               (!stem.isEmpty() && nameWord.startsWith(stem) && search::stem(nameWord) == stem);
    }
    QString text, folded, stem;
};

struct Row {
    int id = 0;
    int rank = 2;
    QString code;
};

// Calls `row` with each hit's row (ID_PRODUCT, NAME, SHORTCODE, FULLNAME): one read along the
// key over the hits' range when they are many and close together (a common word's), else a
// batch of keys at a time.
template <class RowFn> void readHitRows(Transaction& read, const std::vector<int>& ids, RowFn row) {
    const QString columns = QStringLiteral("select id_product, name, shortcode, fullname from "
                                           "products where ");
    const std::int64_t span = std::int64_t(ids.back()) - ids.front() + 1;
    if (ids.size() >= 1024 && std::int64_t(ids.size()) * 4 >= span) {
        Statement range(read, columns + QStringLiteral("id_product between ? and ?"));
        range.setParams({ids.front(), ids.back()});
        range.execute();
        while (range.fetch())
            if (std::binary_search(ids.begin(), ids.end(), range.value(0).toInt()))
                row(range);
        return;
    }
    constexpr int Batch = 128;
    QString sql = columns + QStringLiteral("id_product in (");
    for (int i = 0; i < Batch; ++i)
        sql += i ? QStringLiteral(",?") : QStringLiteral("?");
    sql += u')';
    Statement batch(read, sql);
    for (std::size_t from = 0; from < ids.size(); from += Batch) {
        for (int i = 0; i < Batch; ++i)
            batch.setParam(i, ids[std::min(ids.size() - 1, from + std::size_t(i))]);
        batch.execute();
        while (batch.fetch())
            row(batch);
        batch.close();
    }
}

QString wholeCode(const QString& text) {
    return search::foldedCode(search::normalized(search::withoutSeparators(text)));
}

// The rank of a hit's row (ID_PRODUCT, NAME, SHORTCODE, FULLNAME): 0 the code or original code
// is the whole text, 1 the name starts with the words, 2 the others.
int rankOf(const Statement& row, const std::vector<SearchedWord>& searched, const QString& code) {
    if (wholeCode(row.value(1).toString()) == code || wholeCode(row.value(2).toString()) == code)
        return 0;
    const QStringList nameWords = search::words(row.value(3).toString());
    bool starts = nameWords.size() >= qsizetype(searched.size());
    for (std::size_t w = 0; starts && w < searched.size(); ++w)
        starts = searched[w].matches(nameWords[qsizetype(w)]);
    return starts ? 1 : 2;
}

// The hits in their order, read from their rows: ranked, each rank by code, ties by id.
std::vector<int> orderedByRows(Transaction& read, const std::vector<int>& ids,
                               const std::vector<SearchedWord>& searched, const QString& code) {
    std::vector<Row> rows;
    rows.reserve(ids.size());
    readHitRows(read, ids, [&](const Statement& row) {
        rows.push_back(
            {row.value(0).toInt(), rankOf(row, searched, code), row.value(1).toString()});
    });
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return a.rank != b.rank ? a.rank < b.rank
                                : CatalogueOrder::codeBefore(a.code, a.id, b.code, b.id);
    });
    std::vector<int> ordered;
    ordered.reserve(rows.size());
    for (const Row& row : rows)
        ordered.push_back(row.id);
    return ordered;
}

// Whether a name whose word at some place is this kept word has there a word the searched one
// matches.
enum class Lead : std::uint8_t { Unknown, No, Yes, Maybe };

Lead leadOf(const SearchedWord& searched, const CatalogueOrder::Word& kept) {
    if (!kept.cut)
        return searched.matches(kept.text) ? Lead::Yes : Lead::No;
    // Only the word's beginning is kept, and the word is longer. Its beginning folded is that
    // of the word folded, letter by letter: a shorter searched word is decided by it.
    const QString folded = search::foldedCode(kept.text);
    bool maybe = false;
    if (searched.folded.size() <= folded.size()) {
        if (folded.startsWith(searched.folded))
            return Lead::Yes;
    } else if (searched.folded.startsWith(folded)) {
        maybe = true;
    }
    // A stem is longer than what is kept; the word starts with it, and so with the beginning.
    if (!searched.stem.isEmpty() && searched.stem.startsWith(kept.text))
        maybe = true;
    return maybe ? Lead::Maybe : Lead::No;
}

// The hits in their order, from the catalogue's order: the ranks from the kept hashes and
// words, the rows read only of the hits these leave undecided (a hash of the text's code, a
// cut word, more words than the order keeps). Nothing without an order that holds every hit.
std::optional<std::vector<int>> orderedByCatalogue(Transaction& read, const std::vector<int>& ids,
                                                   const std::vector<SearchedWord>& searched,
                                                   const QString& code) {
    const std::shared_ptr<const CatalogueOrder> order = catalogueOrder(read);
    if (!order)
        return std::nullopt;
    constexpr std::uint8_t NotHit = 255;
    std::vector<std::uint8_t> rank(order->ids.size(), NotHit);
    std::vector<int> places;
    places.reserve(ids.size());
    for (const int id : ids) {
        const int place = order->placeOf(id);
        if (place < 0)
            return std::nullopt;
        places.push_back(place);
    }
    const std::uint16_t hash = CatalogueOrder::codeHashOf(code);
    const std::size_t placesOfWords =
        std::min(searched.size(), std::size_t(CatalogueOrder::LeadWords));
    const bool moreWords = searched.size() > std::size_t(CatalogueOrder::LeadWords);
    std::vector<std::vector<Lead>> leads(placesOfWords,
                                         std::vector<Lead>(order->words.size(), Lead::Unknown));
    std::vector<int> undecided;
    for (const int place : places) {
        if (order->codeHash[std::size_t(place)] == hash ||
            order->originalHash[std::size_t(place)] == hash) {
            undecided.push_back(order->ids[std::size_t(place)]);
            continue;
        }
        Lead lead = placesOfWords > 0 ? Lead::Yes : Lead::No;
        for (std::size_t w = 0; w < placesOfWords && lead != Lead::No; ++w) {
            const std::uint32_t ref = order->lead(std::size_t(place), int(w));
            if (ref == 0) {
                lead = Lead::No;
                break;
            }
            Lead& known = leads[w][ref - 1];
            if (known == Lead::Unknown)
                known = leadOf(searched[w], order->words[ref - 1]);
            if (known != Lead::Yes)
                lead = known;
        }
        if (lead == Lead::Yes && moreWords)
            lead = Lead::Maybe;
        if (lead == Lead::Maybe)
            undecided.push_back(order->ids[std::size_t(place)]);
        else
            rank[std::size_t(place)] = lead == Lead::Yes ? 1 : 2;
    }
    if (!undecided.empty()) {
        std::sort(undecided.begin(), undecided.end());
        readHitRows(read, undecided, [&](const Statement& row) {
            rank[std::size_t(order->placeOf(row.value(0).toInt()))] =
                std::uint8_t(rankOf(row, searched, code));
        });
    }
    std::vector<int> ordered, ranked[2];
    ordered.reserve(ids.size());
    for (std::size_t place = 0; place < rank.size(); ++place) {
        if (rank[place] == NotHit)
            continue;
        if (rank[place] == 0)
            ordered.push_back(order->ids[place]);
        else if (rank[place] == 1)
            ranked[0].push_back(order->ids[place]);
        else
            ranked[1].push_back(order->ids[place]);
    }
    ordered.insert(ordered.end(), ranked[0].begin(), ranked[0].end());
    ordered.insert(ordered.end(), ranked[1].begin(), ranked[1].end());
    // A hit whose row is gone (a product deleted since): the order is not the index's.
    if (ordered.size() != ids.size())
        return std::nullopt;
    return ordered;
}

} // namespace

SearchHits searchProducts(Transaction& read, const QString& text, int limit) {
    SearchHits hits;
    Lookup lookup(read);
    std::optional<std::vector<int>> found;
    QStringList searched; // the words as they were looked up
    QStringList shown;    // the words as the note shows them
    bool changed = false;
    // Each run of text between blanks is read on the other layout as a whole, since the keys
    // of Б, Ю and Ж are signs that separate words on the Latin layout.
    for (const QString& chunk :
         text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        const QStringList typed = search::words(chunk);
        const QStringList converted = search::words(search::otherLayout(chunk));
        // As typed, then on the other layout; then the same again with one letter wrong.
        std::optional<ChunkMatch> match = lookup.resolve(typed, false);
        bool chunkChanged = false;
        if (!match && (match = lookup.resolve(converted, false)))
            chunkChanged = true;
        if (!match && (match = lookup.resolve(typed, true)))
            chunkChanged = true;
        if (!match && (match = lookup.resolve(converted, true)))
            chunkChanged = true;
        if (!match)
            return hits;
        for (std::vector<int>& products : match->products)
            intersect(found, products);
        searched << match->words;
        shown << (chunkChanged ? match->words.join(u' ').toLower() : chunk);
        changed = changed || chunkChanged;
    }
    if (!found || found->empty())
        return hits;
    std::vector<SearchedWord> words;
    for (const QString& word : searched)
        words.emplace_back(word);
    const QString code = wholeCode(text);
    std::optional<std::vector<int>> ordered;
    // A few hits' rows are read sooner than the catalogue's order (once per import).
    if (found->size() >= OrderedByCatalogueFrom)
        ordered = orderedByCatalogue(read, *found, words, code);
    if (!ordered)
        ordered = orderedByRows(read, *found, words, code);
    hits.count = std::int64_t(ordered->size());
    if (limit > 0 && ordered->size() > std::size_t(limit))
        ordered->resize(std::size_t(limit));
    hits.ids = std::move(*ordered);
    if (changed)
        hits.searchedFor = shown.join(u' ');
    return hits;
}

WholeCodeLookup::WholeCodeLookup(Transaction& read)
    : read_(read), terms_(read, QStringLiteral("select products from search_terms where term = ?")),
      starting_(read, QStringLiteral("select first 16 products from search_terms "
                                     "where term starting with ? order by term")) {}

std::vector<int> WholeCodeLookup::near(const QString& code, int limit) {
    const QString whole = wholeCode(code).left(search::TermLength);
    std::vector<int> result;
    for (qsizetype length = whole.size() - 1; length >= std::max<qsizetype>(2, whole.size() / 2);
         --length) {
        starting_.setParam(0, whole.left(length));
        starting_.execute();
        while (starting_.fetch() && result.size() < std::size_t(limit)) {
            std::vector<int> ids;
            unpackProducts(starting_.value(0).toString(), ids);
            for (int id : ids)
                if (result.size() < std::size_t(limit) &&
                    std::find(result.begin(), result.end(), id) == result.end())
                    result.push_back(id);
        }
        starting_.close();
        if (!result.empty())
            break;
    }
    return result;
}

std::map<QString, std::vector<int>> WholeCodeLookup::candidates(const QStringList& codes) {
    std::multimap<QString, QString> termOf; // term -> whole codes
    std::map<QString, std::vector<int>> result;
    QStringList terms;
    for (const QString& code : codes) {
        const QString whole = wholeCode(code);
        const QString term = whole.left(search::TermLength);
        if (term.isEmpty())
            continue;
        if (termOf.find(term) == termOf.end())
            terms << term;
        termOf.emplace(term, whole);
    }
    constexpr int Batch = 64;
    QString sql = QStringLiteral("select term, products from search_terms where term in (");
    for (int i = 0; i < Batch; ++i)
        sql += i ? QStringLiteral(",?") : QStringLiteral("?");
    sql += u')';
    std::map<QString, std::vector<int>> byTerm;
    if (!terms.isEmpty()) {
        Statement batch(read_, sql);
        for (qsizetype from = 0; from < terms.size(); from += Batch) {
            for (int i = 0; i < Batch; ++i)
                batch.setParam(i, terms[std::min(terms.size() - 1, from + i)]);
            batch.execute();
            while (batch.fetch())
                unpackProducts(batch.value(1).toString(), byTerm[batch.value(0).toString()]);
            batch.close();
        }
    }
    // Codes longer than a term share their first TermLength letters' term.
    for (auto& [term, ids] : byTerm) {
        sortUnique(ids);
        for (auto it = termOf.lower_bound(term); it != termOf.end() && it->first == term; ++it)
            result[it->second] = ids;
    }
    return result;
}

QString WholeCodeLookup::wholeCode(const QString& code) {
    return ::vendra::db::wholeCode(code);
}

std::vector<int> WholeCodeLookup::candidates(const QString& code) {
    const QString term = wholeCode(code).left(search::TermLength);
    std::vector<int> ids;
    if (term.isEmpty())
        return ids;
    terms_.setParam(0, term);
    terms_.execute();
    while (terms_.fetch())
        unpackProducts(terms_.value(0).toString(), ids);
    terms_.close();
    sortUnique(ids);
    return ids;
}

} // namespace vendra::db
