/*
 * Keeps the products of a catalogue in code order, with short hashes of their codes and references
 * to the first words of their names, as one compressed blob in the database. On the writing side
 * the stored blob is decoded, patched with the queued products or replaced by an order built from
 * every product, then encoded and written back under a generation hashed from its bytes. On the
 * reading side that generation picks an order already held in memory, and the blob is decoded and
 * indexed only when none matches. The update has to run while the queue still holds its rows,
 * because an empty queue beside a stored order means there is nothing to do.
 */
#include "SearchOrder.h"

#include "SearchIndex.h"
#include "SearchTerms.h"
#include "Statement.h"
#include "Win1251.h"

#include <QHash>
#include <algorithm>
#include <mutex>

namespace vendra::db {

namespace {

// decoded() refuses a blob that starts with another value and the update then builds the order
// anew, so a change of the layout needs a new value here.
constexpr char Format = 1; // the first byte of what encoded() writes

// Writes seven bits a byte, the lowest first, with the top bit set on each byte that has a
// successor: 300 becomes 0xAC 0x02, and numbers below 128 take one byte.
void putNumber(QByteArray& bytes, std::uint64_t value) {
    while (value >= 0x80) {
        bytes += char(0x80 | (value & 0x7F));
        value >>= 7;
    }
    bytes += char(value);
}

// Reads what putNumber wrote; false past the end.
bool takeNumber(const QByteArray& bytes, qsizetype& at, std::uint64_t& value) {
    value = 0;
    // Ten bytes carry 64 bits, so a run that has not ended by then is refused like one cut off by
    // the end of the data.
    for (int shift = 0; at < bytes.size() && shift < 64; shift += 7) {
        const auto b = static_cast<unsigned char>(bytes[at++]);
        value |= std::uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            return true;
    }
    return false;
}

// The blob travels as text in Windows-1251, which has no character for 0x98: that byte and
// the escape are written as the escape and a small number.
constexpr unsigned char Escape = 0x97, Unassigned = 0x98;

// 0x97 becomes 0x97 0x00 and 0x98 becomes 0x97 0x01, so 0x98 itself never reaches the text.
QByteArray escaped(const QByteArray& bytes) {
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 64);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == Escape || b == Unassigned) {
            out += char(Escape);
            out += char(b - Escape);
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray unescaped(const QByteArray& bytes) {
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // The second byte is added back to the escape: 0x97 0x01 gives 0x98. An escape that ends
        // the data has no second byte and is copied as it is.
        if (b == Escape && i + 1 < bytes.size())
            out += char(Escape + static_cast<unsigned char>(bytes[++i]));
        else
            out += bytes[i];
    }
    return out;
}

// Firebird keeps unquoted table names in upper case, so the name has to be given that way.
bool hasTable(Transaction& transaction, const char* name) {
    Statement query(transaction, QStringLiteral("select 1 from rdb$relations where "
                                                "rdb$relation_name = ?"));
    query.setParam(0, QString::fromLatin1(name));
    query.execute();
    return query.fetch();
}

// One product as the order keeps it, before its words become references.
struct Entry {
    int id = 0;
    QString code;
    std::uint16_t codeHash = 0, originalHash = 0;
    QStringList lead;
};

// A product of a row (ID_PRODUCT, NAME, SHORTCODE, FULLNAME from column `first` on).
Entry entryOf(const Statement& row, int first) {
    Entry e;
    e.id = row.value(first).toInt();
    // The column NAME holds the product's code; the words come from FULLNAME.
    e.code = row.value(first + 1).toString();
    // Hashing the whole code gives spellings that the search reads alike the same hash. With 16
    // bits different codes can share one too, so equal hashes do not prove equal codes.
    e.codeHash = CatalogueOrder::codeHashOf(WholeCodeLookup::wholeCode(e.code));
    e.originalHash =
        CatalogueOrder::codeHashOf(WholeCodeLookup::wholeCode(row.value(first + 2).toString()));
    e.lead = search::words(row.value(first + 3).toString()).mid(0, CatalogueOrder::LeadWords);
    return e;
}

// The references of the words, adding to the order's words those it has not yet.
class WordRefs {
public:
    // References count from 1, the place in the order's words plus one, because 0 stands for no
    // word.
    explicit WordRefs(CatalogueOrder& order) : order_(order) {
        for (std::size_t i = 0; i < order.words.size(); ++i)
            at_.insert(key(order.words[i]), std::uint32_t(i + 1));
    }
    // A word longer than CutLength is kept as its beginning unless the caller wants it whole, so
    // long words with the same beginning share one reference.
    std::uint32_t refOf(const QString& word, bool keepWhole) {
        CatalogueOrder::Word kept{word, false};
        if (!keepWhole && word.size() > CatalogueOrder::CutLength)
            kept = {word.left(CatalogueOrder::CutLength), true};
        const QString k = key(kept);
        const auto found = at_.constFind(k);
        if (found != at_.constEnd())
            return *found;
        order_.words.push_back(kept);
        const auto ref = std::uint32_t(order_.words.size());
        at_.insert(k, ref);
        return ref;
    }
    // Whether the order keeps the word whole already.
    bool whole(const QString& word) const { return at_.contains(key({word, false})); }

private:
    static QString key(const CatalogueOrder::Word& w) {
        // The mark keeps a cut beginning apart from a whole word with the same letters, which
        // needs a reference of its own.
        return w.cut ? QStringLiteral("\1") + w.text : w.text;
    }
    // New words are added straight to this order, so it must outlive the references and its words
    // must not be moved away before the last refOf().
    CatalogueOrder& order_;
    QHash<QString, std::uint32_t> at_;
};

// With counts, a long word is kept whole when it occurs at least MinShared times among the leads.
// Without them, as in a patch, it is whole only if the order already has it so, and is cut
// otherwise.
void appendEntry(CatalogueOrder& order, const Entry& e, WordRefs& refs,
                 const QHash<QString, int>* counts) {
    order.ids.push_back(e.id);
    order.codeHash.push_back(e.codeHash);
    order.originalHash.push_back(e.originalHash);
    for (int w = 0; w < CatalogueOrder::LeadWords; ++w) {
        if (w >= e.lead.size()) {
            // Short names are filled up with 0 so that every product takes exactly LeadWords
            // references and the place alone tells where they start.
            order.leads.push_back(0);
            continue;
        }
        const QString& word = e.lead[w];
        const bool keepWhole =
            counts ? counts->value(word) >= CatalogueOrder::MinShared : refs.whole(word);
        order.leads.push_back(refs.refOf(word, keepWhole));
    }
}

// entryOf() reads these columns by position, so their sequence must stay as it is.
const QString ProductRows =
    QStringLiteral("select id_product, name, shortcode, fullname from products");

// The order of every product, read anew.
CatalogueOrder builtOrder(Transaction& write) {
    std::vector<Entry> entries;
    // The counts must be complete before the first entry is appended, since they decide which long
    // words stay whole; hence one pass to read and another to append.
    QHash<QString, int> counts;
    Statement rows(write, ProductRows);
    rows.execute();
    while (rows.fetch()) {
        entries.push_back(entryOf(rows, 0));
        for (const QString& word : entries.back().lead)
            ++counts[word];
    }
    rows.close();
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return CatalogueOrder::codeBefore(a.code, a.id, b.code, b.id);
    });
    CatalogueOrder order;
    order.ids.reserve(entries.size());
    WordRefs refs(order);
    for (const Entry& e : entries)
        appendEntry(order, e, refs, &counts);
    return order;
}

// Appends the product at this place of another order (whose words `to` has too).
void appendPlace(CatalogueOrder& to, const CatalogueOrder& from, std::size_t at) {
    to.ids.push_back(from.ids[at]);
    to.codeHash.push_back(from.codeHash[at]);
    to.originalHash.push_back(from.originalHash[at]);
    // The references are copied as numbers, which is right only while both orders number their
    // words alike.
    const auto leads = from.leads.begin() + std::ptrdiff_t(at) * CatalogueOrder::LeadWords;
    to.leads.insert(to.leads.end(), leads, leads + CatalogueOrder::LeadWords);
}

// The stored order with the queued products taken out and put in anew; nothing when the
// queue holds too many of them for that to be cheaper than a new order.
std::optional<CatalogueOrder> patchedOrder(Transaction& write, CatalogueOrder order) {
    Statement queued(write, QStringLiteral("select q.id_product, p.id_product, p.name, "
                                           "p.shortcode, p.fullname from search_queue q left "
                                           "join products p on p.id_product = q.id_product "
                                           "order by q.id_product"));
    // Every queued id loses its old place, whether the product is new, changed or deleted; an id
    // the order never had simply matches nothing.
    std::vector<int> gone;
    std::vector<Entry> entries;
    queued.execute();
    // The whole queue is read before its size is judged: with 80,000 products in the order, up to
    // 10,064 queued ones are patched in and more lead to a new build.
    while (queued.fetch()) {
        gone.push_back(queued.value(0).toInt());
        // The left join gives nulls for a product that no longer exists: it is taken out and not
        // put back.
        if (!queued.value(1).isNull())
            entries.push_back(entryOf(queued, 1));
    }
    queued.close();
    // Each product put in costs a few reads of a code by key; many are cheaper read at once.
    if (gone.size() > order.ids.size() / 8 + 64)
        return std::nullopt;
    std::sort(gone.begin(), gone.end());

    CatalogueOrder kept;
    // All words are carried over, even those no product uses any more, so that the copied
    // references stay valid. Only a new build drops them.
    kept.words = order.words;
    kept.ids.reserve(order.ids.size() + entries.size());
    for (std::size_t at = 0; at < order.ids.size(); ++at) {
        if (std::binary_search(gone.begin(), gone.end(), order.ids[at]))
            continue;
        appendPlace(kept, order, at);
    }

    // Where each product goes among those kept: a search by the codes of the kept ones.
    Statement codeOf(write, QStringLiteral("select name from products where id_product = ?"));
    // The order holds hashes, not codes, so the codes are read as the search needs them. They are
    // remembered because the searches share places: the first one probed is the same for every
    // entry.
    QHash<int, QString> codes;
    // The returned reference lasts only until the next call, whose insert may move the stored
    // strings.
    auto codeAt = [&](std::size_t at) -> const QString& {
        const int id = kept.ids[at];
        auto found = codes.find(id);
        if (found == codes.end()) {
            codeOf.setParam(0, id);
            codeOf.execute();
            QString code = codeOf.fetch() ? codeOf.value(0).toString() : QString();
            codeOf.close();
            found = codes.insert(id, code);
        }
        return *found;
    };
    std::vector<std::pair<std::size_t, std::size_t>> places; // (place among kept, entry)
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Halving works because the kept products still stand in code order: the changed ones have
        // been taken out. With A, C, E kept, D probes C, then E, and gets place 2, just before E;
        // a code after all of them gets kept.ids.size().
        std::size_t low = 0, high = kept.ids.size();
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (CatalogueOrder::codeBefore(codeAt(middle), kept.ids[middle], entries[i].code,
                                           entries[i].id))
                low = middle + 1;
            else
                high = middle;
        }
        places.emplace_back(low, i);
    }
    // Entries bound for the same gap must also be in code order among themselves, as they are
    // appended one after another.
    std::sort(places.begin(), places.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        const Entry &ea = entries[a.second], &eb = entries[b.second];
        return CatalogueOrder::codeBefore(ea.code, ea.id, eb.code, eb.id);
    });

    CatalogueOrder result;
    result.ids.reserve(kept.ids.size() + entries.size());
    // The references add their words to kept while the entries go to result, so the words may be
    // handed over only after the loop.
    WordRefs refs(kept);
    std::size_t next = 0;
    // The loop runs one place past the last kept product to put in the entries that belong at the
    // end.
    for (std::size_t at = 0; at <= kept.ids.size(); ++at) {
        for (; next < places.size() && places[next].first == at; ++next)
            appendEntry(result, entries[places[next].second], refs, nullptr);
        if (at == kept.ids.size())
            break;
        appendPlace(result, kept, at);
    }
    result.words = std::move(kept.words);
    return result;
}

// An order's generation: a hash of what is kept (FNV-1a, 63 bits), so that an order written
// anew the same is the same generation.
std::int64_t generationOf(const QByteArray& bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    // Dropping the lowest bit leaves a value that is never negative as a signed 64-bit number.
    return std::int64_t(hash >> 1);
}

// Undoes fromWin1251(escaped(...)), so the steps run in reverse: first back to bytes, then the
// escapes.
QByteArray bytesOf(const QString& text) {
    return unescaped(toWin1251(text));
}

} // namespace

std::uint16_t CatalogueOrder::codeHashOf(const QString& wholeCode) {
    // FNV-1a over the UTF-16 units: the same in every build, since catalogues keep it.
    std::uint32_t hash = 2166136261u;
    for (const QChar c : wholeCode) {
        hash ^= c.unicode();
        hash *= 16777619u;
    }
    // Folds the upper half into the lower so that all 32 bits count. An empty code gives 0x1CD9,
    // not 0, so 0 does not mean that a code is missing.
    return std::uint16_t((hash ^ (hash >> 16)) & 0xFFFF);
}

// The id decides between codes that differ at most in case, so the sequence of the products does
// not depend on how the rows were read.
bool CatalogueOrder::codeBefore(const QString& codeA, int idA, const QString& codeB, int idB) {
    const int byCode = QString::compare(codeA, codeB, Qt::CaseInsensitive);
    return byCode != 0 ? byCode < 0 : idA < idB;
}

int CatalogueOrder::placeOf(int id) const {
    // An empty order has neither table and takes this branch too, where the range check gives -1.
    if (!placeById_.empty() || sparse_.empty()) {
        const std::int64_t at = std::int64_t(id) - firstId_;
        return at >= 0 && at < std::int64_t(placeById_.size()) ? placeById_[std::size_t(at)] : -1;
    }
    // Places are never negative, so -1 sorts before any pair with this id and the search lands on
    // the id's own pair.
    const auto found = std::lower_bound(sparse_.begin(), sparse_.end(), std::pair(id, -1));
    return found != sparse_.end() && found->first == id ? found->second : -1;
}

// Prepares a decoded order for look-ups by id. It may empty `leads`, which encoded() and the patch
// read, so it is called only on an order that will just be read.
void CatalogueOrder::index() {
    // References go up to words.size(), so below this bound each fits in 16 bits.
    if (words.size() < 0xFFFF) {
        narrowLeads_.assign(leads.begin(), leads.end());
        // Let go, not only emptied (`leads = {}` keeps the capacity): 12 MB at 1,000,000.
        std::vector<std::uint32_t>().swap(leads);
    }
    placeById_.clear();
    sparse_.clear();
    if (ids.empty())
        return;
    const auto [low, high] = std::minmax_element(ids.begin(), ids.end());
    const std::int64_t span = std::int64_t(*high) - *low + 1;
    // A table by id is used while the ids are dense enough, a sorted list otherwise: 1,000
    // products get the table up to a span of 5,024 ids.
    if (span <= std::int64_t(ids.size()) * 4 + 1024) {
        firstId_ = *low;
        placeById_.assign(std::size_t(span), -1);
        for (std::size_t at = 0; at < ids.size(); ++at)
            placeById_[std::size_t(std::int64_t(ids[at]) - firstId_)] = int(at);
        return;
    }
    sparse_.reserve(ids.size());
    for (std::size_t at = 0; at < ids.size(); ++at)
        sparse_.emplace_back(ids[at], int(at));
    std::sort(sparse_.begin(), sparse_.end());
}

// The sequence is counts, words, ids, hashes, references; decoded() reads it back in exactly this
// sequence, so the two change together.
QByteArray CatalogueOrder::encoded() const {
    QByteArray bytes;
    bytes.reserve(qsizetype(ids.size()) * 10 + 64);
    putNumber(bytes, std::uint64_t(ids.size()));
    putNumber(bytes, std::uint64_t(words.size()));
    for (const Word& w : words) {
        const QByteArray text = w.text.toUtf8();
        // The lowest bit carries the cut mark: a cut word of 5 bytes is written as 11, a whole one
        // as 10.
        putNumber(bytes, (std::uint64_t(text.size()) << 1) | (w.cut ? 1u : 0u));
        bytes += text;
    }
    std::int64_t previous = 0;
    for (const int id : ids) {
        const std::int64_t delta = std::int64_t(id) - previous;
        // The ids follow the codes, so the steps between them go both ways: 3 is written as 6 and
        // -3 as 5, which keeps small steps short in either direction.
        putNumber(bytes, delta >= 0 ? std::uint64_t(delta) << 1 : (std::uint64_t(-delta) << 1) - 1);
        previous = id;
    }
    for (std::size_t at = 0; at < ids.size(); ++at) {
        // The bytes are written one by one, low first, so the blob does not depend on the
        // machine's byte order.
        bytes += char(codeHash[at] & 0xFF);
        bytes += char(codeHash[at] >> 8);
        bytes += char(originalHash[at] & 0xFF);
        bytes += char(originalHash[at] >> 8);
    }
    for (const std::uint32_t ref : leads)
        putNumber(bytes, ref);
    QByteArray result(1, Format);
    result += qCompress(bytes, 6);
    return result;
}

std::optional<CatalogueOrder> CatalogueOrder::decoded(const QByteArray& stored) {
    if (stored.isEmpty() || stored[0] != Format)
        return std::nullopt;
    // Data that cannot be unpacked comes back empty, and the first takeNumber() then fails.
    const QByteArray bytes = qUncompress(stored.mid(1));
    CatalogueOrder order;
    qsizetype at = 0;
    std::uint64_t count = 0, wordCount = 0, value = 0;
    // Each word and each product takes at least one byte, so a larger count is certainly damage
    // and is refused before memory is reserved for it.
    if (!takeNumber(bytes, at, count) || !takeNumber(bytes, at, wordCount) ||
        count > std::uint64_t(bytes.size()) || wordCount > std::uint64_t(bytes.size()))
        return std::nullopt;
    order.words.reserve(std::size_t(wordCount));
    for (std::uint64_t w = 0; w < wordCount; ++w) {
        if (!takeNumber(bytes, at, value) || at + qsizetype(value >> 1) > bytes.size())
            return std::nullopt;
        const qsizetype length = qsizetype(value >> 1);
        order.words.push_back({QString::fromUtf8(bytes.constData() + at, length), bool(value & 1)});
        at += length;
    }
    order.ids.reserve(std::size_t(count));
    std::int64_t previous = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (!takeNumber(bytes, at, value))
            return std::nullopt;
        previous += (value & 1) ? -std::int64_t((value + 1) >> 1) : std::int64_t(value >> 1);
        order.ids.push_back(int(previous));
    }
    if (at + qsizetype(count) * 4 > bytes.size())
        return std::nullopt;
    order.codeHash.resize(std::size_t(count));
    order.originalHash.resize(std::size_t(count));
    const auto* hashes = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
    for (std::size_t i = 0; i < count; ++i, hashes += 4) {
        order.codeHash[i] = std::uint16_t(hashes[0] | (hashes[1] << 8));
        order.originalHash[i] = std::uint16_t(hashes[2] | (hashes[3] << 8));
    }
    at += qsizetype(count) * 4;
    order.leads.resize(std::size_t(count) * LeadWords);
    for (std::uint32_t& ref : order.leads) {
        // A reference beyond the words would later point outside them; 0 and wordCount itself are
        // both valid.
        if (!takeNumber(bytes, at, value) || value > wordCount)
            return std::nullopt;
        ref = std::uint32_t(value);
    }
    return order;
}

void updateSearchOrder(Transaction& write) {
    if (!hasTable(write, "SEARCH_ORDER"))
        return;
    Statement stored(write, QStringLiteral("select products from search_order"));
    stored.execute();
    std::optional<CatalogueOrder> order;
    if (stored.fetch())
        order = CatalogueOrder::decoded(bytesOf(stored.value(0).toString()));
    stored.close();
    // With no terms yet the index is to be filled from every product, and the queue need not name
    // them all, so the stored order is not patched but built anew.
    Statement anyTerm(write, QStringLiteral("select first 1 1 from search_terms"));
    anyTerm.execute();
    const bool indexed = anyTerm.fetch();
    anyTerm.close();
    std::optional<CatalogueOrder> updated;
    if (order && indexed) {
        Statement queued(write, QStringLiteral("select first 1 1 from search_queue"));
        queued.execute();
        // Nothing queued: the order stays as it is, and so does its generation.
        if (!queued.fetch())
            return;
        queued.close();
        updated = patchedOrder(write, std::move(*order));
    }
    if (!updated)
        updated = builtOrder(write);
    // The table holds a single row, the current order, which is replaced in the caller's
    // transaction.
    Statement(write, QStringLiteral("delete from search_order")).execute();
    Statement insert(write, QStringLiteral("insert into search_order (generation, products) "
                                           "values (?, ?)"));
    const QByteArray bytes = updated->encoded();
    // The generation is taken from the bytes before escaping and is stored beside them, not
    // inside.
    insert.setParams({generationOf(bytes), fromWin1251(escaped(bytes))});
    insert.execute();
}

// Returns null when the table or its row is missing or the blob cannot be decoded, so callers need
// another way to order their hits.
std::shared_ptr<const CatalogueOrder> catalogueOrder(Transaction& read) {
    static std::mutex mutex;
    static std::vector<std::shared_ptr<const CatalogueOrder>> kept; // the latest last
    if (!hasTable(read, "SEARCH_ORDER"))
        return nullptr;
    // The generation is read on its own first, so the large blob is fetched only when no order in
    // memory matches.
    Statement current(read, QStringLiteral("select generation from search_order"));
    current.execute();
    if (!current.fetch())
        return nullptr;
    const std::int64_t generation = current.value(0).toInt64();
    current.close();
    {
        // The lock covers only the list; reading and decoding happen outside it, so a long decode
        // does not hold up other searches.
        const std::lock_guard lock(mutex);
        for (const auto& order : kept)
            if (order->generation == generation)
                return order;
    }
    Statement stored(read, QStringLiteral("select products from search_order"));
    stored.execute();
    if (!stored.fetch())
        return nullptr;
    std::optional<CatalogueOrder> order =
        CatalogueOrder::decoded(bytesOf(stored.value(0).toString()));
    stored.close();
    if (!order)
        return nullptr;
    order->generation = generation;
    // Indexing comes before sharing, since the order is constant from then on and threads may read
    // it together.
    order->index();
    auto shared = std::make_shared<const CatalogueOrder>(std::move(*order));
    const std::lock_guard lock(mutex);
    kept.push_back(shared);
    // Two catalogues open at once, or one before and after an import.
    if (kept.size() > 2)
        kept.erase(kept.begin());
    // An order dropped from the list lives on until its last holder lets it go.
    return shared;
}

} // namespace vendra::db
