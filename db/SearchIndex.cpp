#include "SearchIndex.h"

#include "SearchOrder.h"
#include "SearchTerms.h"
#include "Statement.h"

#include <QHash>
#include <QRegularExpression>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <span>
#include <stdexcept>
#include <thread>
#include <utility>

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
QStringList packedProducts(std::span<const int> ids) {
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

// The first product of a part, as unpackProducts would give it.
int firstProduct(const QString& part) {
    std::vector<int> ids;
    qsizetype end = 0;
    while (end < part.size() && ((part[end].unicode() - u'0') & 32u))
        ++end;
    unpackProducts(part.left(end + 1), ids);
    return ids.empty() ? 0 : ids.front();
}

// A product's texts as the index reads them: code, original code, name, description.
using ProductTexts = std::array<QString, 4>;

// A product of the queue: the texts the index holds for it, and those it has now.
struct QueuedProduct {
    int id = 0;
    std::optional<ProductTexts> indexed; // none: new to the index
    std::optional<ProductTexts> now;     // none: deleted
};

// What the queue changes in one term's products, as the queue's terms hold it.
struct TermChange {
    QStringView term, stem; // stem: empty for none
    std::span<const int> added, removed;
};

// Strings kept one after another in blocks of characters that never move, each kept once and
// found again by its hash (qHash with the pool's seed) through an open-addressing table of
// their numbers: millions of short terms, most of a single product, cost a few bytes beyond
// their characters.
class StringPool {
public:
    explicit StringPool(std::size_t seed) : seed_(seed) {}

    // The string's number, the next when it is new; hash is qHash(text, seed).
    std::uint32_t intern(QStringView text, std::size_t hash) {
        if ((strings_.size() + 1) * 2 > slots_.size())
            grow();
        const std::uint64_t mixed = mix(hash);
        const auto tag = std::uint16_t(mixed >> 16);
        for (std::size_t slot = slotOf(mixed);; slot = (slot + 1) & (slots_.size() - 1)) {
            const std::uint32_t held = slots_[slot];
            if (held == 0) {
                slots_[slot] = std::uint32_t(strings_.size()) + 1;
                strings_.push_back({store(text), std::uint16_t(text.size()), tag});
                return std::uint32_t(strings_.size() - 1);
            }
            const Span& span = strings_[held - 1];
            if (span.tag == tag && at(held - 1) == text)
                return held - 1;
        }
    }
    std::uint32_t intern(QStringView text) { return intern(text, qHash(text, seed_)); }

    QStringView at(std::uint32_t number) const {
        const Span& span = strings_[number];
        return {blocks_[span.at / BlockChars].get() + span.at % BlockChars, span.length};
    }
    std::size_t size() const { return strings_.size(); }

private:
    static constexpr std::size_t BlockChars = 8192;
    struct Span {
        std::uint32_t at; // in the blocks, as if one after another
        std::uint16_t length, tag;
    };

    static std::uint64_t mix(std::size_t hash) { return std::uint64_t(hash) * 0x9e3779b97f4a7c15u; }
    std::size_t slotOf(std::uint64_t mixed) const { return std::size_t(mixed >> (64 - bits_)); }

    std::uint32_t store(QStringView text) {
        if (text.size() > qsizetype(std::numeric_limits<std::uint16_t>::max()) ||
            std::size_t(text.size()) > BlockChars)
            throw std::length_error("a term too long for the index");
        if (blocks_.empty() || used_ + std::size_t(text.size()) > BlockChars) {
            if (blocks_.size() >= std::numeric_limits<std::uint32_t>::max() / BlockChars)
                throw std::length_error("too many terms for the index");
            blocks_.push_back(std::make_unique<char16_t[]>(BlockChars));
            used_ = 0;
        }
        std::copy(text.utf16(), text.utf16() + text.size(), blocks_.back().get() + used_);
        const std::size_t at = (blocks_.size() - 1) * BlockChars + used_;
        used_ += std::size_t(text.size());
        return std::uint32_t(at);
    }

    void grow() {
        bits_ = slots_.empty() ? 4 : bits_ + 1;
        slots_.assign(std::size_t(1) << bits_, 0);
        for (std::uint32_t number = 0; number < strings_.size(); ++number) {
            std::size_t slot = slotOf(mix(qHash(at(number), seed_)));
            while (slots_[slot] != 0)
                slot = (slot + 1) & (slots_.size() - 1);
            slots_[slot] = number + 1;
        }
    }

    const std::size_t seed_;
    std::vector<std::unique_ptr<char16_t[]>> blocks_;
    std::size_t used_ = 0;             // of the last block
    std::deque<Span> strings_;         // grown a block at a time, never copied
    std::vector<std::uint32_t> slots_; // a string's number + 1; 0: free
    int bits_ = 0;                     // slots_.size() is 1 << bits_
};

// One partition of the queue's terms: each term once, its stem, and the products that gain or
// lose it. While the queue is read, each product's change is a (term, product) pair; sort()
// orders the terms and gathers each term's products in one array.
class QueuedTerms {
public:
    static constexpr std::size_t TermSeed = 0x9e3779b9u;

    // hash: qHash(term, TermSeed). A stem given stays, whichever came first: a code's part has
    // none, the same word in a name has one.
    void add(const QString& term, std::size_t hash, const QString& stem, int product, bool added) {
        const std::uint32_t number = terms_.intern(term, hash);
        if (number == info_.size())
            info_.push_back({});
        Info& info = info_[number];
        if (!stem.isEmpty())
            info.stem = stems_.intern(stem) + 1;
        if (added) {
            ++info.added;
            addedPairs_.push_back({number, product});
        } else {
            ++info.removed;
            removedPairs_.push_back({number, product});
        }
    }

    // Orders the terms and their products, each product once.
    void sort() {
        order_.resize(terms_.size());
        std::iota(order_.begin(), order_.end(), std::uint32_t(0));
        std::sort(order_.begin(), order_.end(),
                  [this](std::uint32_t a, std::uint32_t b) { return terms_.at(a) < terms_.at(b); });
        gather(addedPairs_, &Info::added, added_);
        gather(removedPairs_, &Info::removed, removed_);
    }

    std::size_t size() const { return order_.size(); }
    // The term at a place of the order, after sort().
    QStringView term(std::size_t at) const { return terms_.at(order_[at]); }
    TermChange change(std::size_t at) const {
        const Info& info = info_[order_[at]];
        const Info* before = at > 0 ? &info_[order_[at - 1]] : nullptr;
        const auto products = [&](const std::vector<int>& all, std::uint32_t Info::*end) {
            const std::uint32_t begin = before ? before->*end : 0;
            return std::span<const int>(all.data() + begin, info.*end - begin);
        };
        return {term(at), info.stem ? stems_.at(info.stem - 1) : QStringView(),
                products(added_, &Info::added), products(removed_, &Info::removed)};
    }

private:
    struct Info {
        std::uint32_t stem = 0;               // the stem's number + 1; 0: none
        std::uint32_t added = 0, removed = 0; // the pairs' count; after sort() the products' end
    };
    struct Pair {
        std::uint32_t term;
        int product;
    };

    // The pairs' products into `products`, term after term in their order, each term's sorted
    // and once; count becomes each term's end there.
    void gather(std::deque<Pair>& pairs, std::uint32_t Info::*count, std::vector<int>& products) {
        std::uint32_t end = 0;
        for (const std::uint32_t number : order_) {
            const std::uint32_t n = info_[number].*count;
            info_[number].*count = end;
            end += n;
        }
        products.resize(end);
        for (const Pair& pair : pairs)
            products[(info_[pair.term].*count)++] = pair.product;
        std::deque<Pair>().swap(pairs);
        // Now each term's end: sorted and once, moved down over what a term lost.
        std::uint32_t read = 0, written = 0;
        for (const std::uint32_t number : order_) {
            const std::uint32_t readEnd = info_[number].*count;
            const auto first = products.begin() + read, last = products.begin() + readEnd;
            std::sort(first, last);
            const auto unique = std::unique(first, last);
            written = std::uint32_t(std::move(first, unique, products.begin() + written) -
                                    products.begin());
            info_[number].*count = written;
            read = readEnd;
        }
        products.resize(written);
    }

    StringPool terms_{TermSeed}, stems_{0};
    std::deque<Info> info_; // by the term's number
    std::deque<Pair> addedPairs_, removedPairs_;
    std::vector<std::uint32_t> order_; // the terms' numbers in the terms' order
    std::vector<int> added_, removed_;
};

// Items handed between threads, at most `capacity` of them waiting: put() waits for room and
// take() for an item. After close(), put() takes nothing more and take() gives what is left,
// then nothing.
template <class T> class BoundedQueue {
public:
    explicit BoundedQueue(std::size_t capacity) : capacity_(capacity) {}

    // False when the queue is closed: the taker gave up.
    bool put(T item) {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [this] { return items_.size() < capacity_ || closed_; });
        if (closed_)
            return false;
        items_.push_back(std::move(item));
        lock.unlock();
        ready_.notify_one();
        return true;
    }
    std::optional<T> take() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !items_.empty() || closed_; });
        if (items_.empty())
            return std::nullopt;
        T item = std::move(items_.front());
        items_.pop_front();
        lock.unlock();
        room_.notify_one();
        return item;
    }
    // With `drop`, what is waiting goes too.
    void close(bool drop = false) {
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
            if (drop)
                items_.clear();
        }
        ready_.notify_all();
        room_.notify_all();
    }

private:
    const std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable ready_, room_;
    std::deque<T> items_;
    bool closed_ = false;
};

// The term changes of the queued products, worked out on several threads while this one reads
// the queue from the engine: the products go to the workers a block at a time, and each
// worker adds the changes of a block to the partitions of the terms (by the terms' hash), each
// partition under a lock of its own. The result is the same whatever the threads' order.
class QueueTerms {
public:
    // With one worker, the calling thread does all.
    explicit QueueTerms(int workers)
        : workers_(std::max(1, workers)), partitions_(std::size_t(workers_) * 4),
          blocks_(4 * std::size_t(workers_)) {}
    ~QueueTerms() { stop(); }
    QueueTerms(const QueueTerms&) = delete;
    QueueTerms& operator=(const QueueTerms&) = delete;

    // Takes the next product of the queue.
    void add(QueuedProduct product) {
        block_.push_back(std::move(product));
        if (block_.size() < BlockSize)
            return;
        if (workers_ == 1) {
            takeBlock(block_, termsOf_);
            block_.clear();
            return;
        }
        if (threads_.empty())
            for (int i = 0; i < workers_; ++i)
                threads_.emplace_back([this] { work(); });
        blocks_.put(std::move(block_)); // closed after a worker's failure, which finish() tells
        block_.clear();
    }

    // Every term's change, in partitions each sorted by term, each term's products sorted and
    // each once. They stay this object's.
    std::vector<const QueuedTerms*> finish() {
        const bool parallel = !threads_.empty();
        stop();
        if (!block_.empty())
            takeBlock(block_, termsOf_);
        block_.clear();
        if (failure_) // the workers are gone
            std::rethrow_exception(failure_);
        forEachPartition(parallel, [&](std::size_t p) { partitions_[p].terms.sort(); });
        std::vector<const QueuedTerms*> sorted;
        for (const Partition& partition : partitions_)
            sorted.push_back(&partition.terms);
        return sorted;
    }

private:
    static constexpr std::size_t BlockSize = 1024;

    struct Partition {
        std::mutex mutex;
        QueuedTerms terms;
    };

    void work() {
        search::ProductTerms termsOf;
        try {
            while (const std::optional<std::vector<QueuedProduct>> block = blocks_.take())
                takeBlock(*block, termsOf);
        } catch (...) {
            {
                const std::lock_guard lock(failureMutex_);
                if (!failure_)
                    failure_ = std::current_exception();
            }
            blocks_.close(true);
        }
    }

    struct Entry {
        QString term, stem; // stem: of an added term
        std::size_t hash;   // qHash(term, QueuedTerms::TermSeed)
        int product;
        bool added;
    };

    // A block's changes, into the partitions.
    void takeBlock(const std::vector<QueuedProduct>& block, search::ProductTerms& termsOf) {
        const auto terms = [&](const ProductTexts& texts) {
            return termsOf(texts[0], texts[1], texts[2], texts[3]);
        };
        std::vector<std::vector<Entry>> byPartition(partitions_.size());
        for (const QueuedProduct& product : block) {
            std::vector<Term> before, after;
            if (product.indexed)
                before = terms(*product.indexed);
            if (product.now)
                after = terms(*product.now);
            const auto put = [&](const Term& term, bool added) {
                const std::size_t hash = qHash(term.term, QueuedTerms::TermSeed);
                byPartition[hash % partitions_.size()].push_back(
                    {term.term, added ? term.stem : QString(), hash, product.id, added});
            };
            for (const Term& term : before)
                if (std::find(after.begin(), after.end(), term) == after.end())
                    put(term, false);
            for (const Term& term : after)
                if (std::find(before.begin(), before.end(), term) == before.end())
                    put(term, true);
        }
        for (std::size_t p = 0; p < partitions_.size(); ++p) {
            if (byPartition[p].empty())
                continue;
            const std::lock_guard lock(partitions_[p].mutex);
            for (const Entry& entry : byPartition[p])
                partitions_[p].terms.add(entry.term, entry.hash, entry.stem, entry.product,
                                         entry.added);
        }
    }

    // Runs fn for every partition, on the workers' number of threads when `parallel`.
    template <class Fn> void forEachPartition(bool parallel, Fn fn) {
        std::atomic<std::size_t> next = 0;
        std::exception_ptr failed;
        std::mutex failedMutex;
        const auto run = [&] {
            try {
                for (std::size_t p; (p = next++) < partitions_.size();)
                    fn(p);
            } catch (...) {
                const std::lock_guard lock(failedMutex);
                failed = std::current_exception();
            }
        };
        {
            std::vector<std::jthread> threads;
            for (int i = 1; parallel && i < workers_; ++i)
                threads.emplace_back(run);
            run();
        }
        if (failed)
            std::rethrow_exception(failed);
    }

    void stop() {
        blocks_.close();
        threads_.clear(); // joins
    }

    const int workers_;
    std::vector<Partition> partitions_;
    std::vector<QueuedProduct> block_;
    BoundedQueue<std::vector<QueuedProduct>> blocks_;
    std::mutex failureMutex_;
    std::exception_ptr failure_;
    search::ProductTerms termsOf_; // the calling thread's
    std::vector<std::jthread> threads_;
};

// The terms of the partitions in the order of the terms.
class InTermOrder {
    struct Head {
        std::size_t partition, at;
    };
    // Whether a's term comes after b's: the heap's top is the first term.
    struct Later {
        const std::vector<const QueuedTerms*>* partitions;
        bool operator()(const Head& a, const Head& b) const {
            return (*partitions)[b.partition]->term(b.at) < (*partitions)[a.partition]->term(a.at);
        }
    };
    Later later() const { return {&partitions_}; }

public:
    explicit InTermOrder(std::vector<const QueuedTerms*> partitions)
        : partitions_(std::move(partitions)) {
        for (std::size_t p = 0; p < partitions_.size(); ++p)
            if (partitions_[p]->size() > 0)
                heads_.push_back({p, 0});
        std::make_heap(heads_.begin(), heads_.end(), later());
    }
    // The next term's change; false after the last.
    bool next(TermChange& change) {
        if (heads_.empty())
            return false;
        std::pop_heap(heads_.begin(), heads_.end(), later());
        Head& head = heads_.back();
        change = partitions_[head.partition]->change(head.at);
        if (++head.at < partitions_[head.partition]->size())
            std::push_heap(heads_.begin(), heads_.end(), later());
        else
            heads_.pop_back();
        return true;
    }

private:
    std::vector<const QueuedTerms*> partitions_;
    std::vector<Head> heads_;
};

// The threads that work out the terms beside the one reading the queue (a queue shorter than a
// block is worked out by that one alone). Two keep up with the engine's reading; more cost
// processor time and memory (each thread's own allocations) and gain nothing, since the
// engine's reads and writes on the calling thread are the most of it.
int workerThreads() {
    return std::clamp(int(std::thread::hardware_concurrency()) - 1, 1, 2);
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
        pending_.insert(pending_.end(),
                        {term, part, stem.isEmpty() ? DbValue() : DbValue(stem), products});
        if (pending_.size() < Batch * 4)
            return;
        many_.setParams(pending_);
        many_.execute();
        pending_.clear();
    }
    void finish() {
        for (std::size_t row = 0; row < pending_.size(); row += 4) {
            one_.setParams(std::vector<DbValue>(pending_.begin() + std::ptrdiff_t(row),
                                                pending_.begin() + std::ptrdiff_t(row + 4)));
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
    std::vector<DbValue> pending_; // four a row
};

// Brings the stored rows of each changed term up to date, in the order of the terms, so that
// the engine adds to its index at the end, page after page, as it fills pages best. A term's
// rows before the first that a change reaches stay as they are: packed again they would come
// out the same, since a part ends only where the next product no longer fits.
class StoredTerms {
public:
    explicit StoredTerms(Transaction& write)
        : read_(write, QStringLiteral("select part, stem, products from search_terms where "
                                      "term = ? order by part")),
          drop_(write, QStringLiteral("delete from search_terms where term = ? and part >= ?")),
          update_(write, QStringLiteral("update search_terms set products = ? where term = ? "
                                        "and part = ?")),
          rows_(write) {}

    void write(const TermChange& change) {
        const QString term = change.term.toString();
        std::vector<QString> stored, storedStems; // each stored part's products and stem
        QString stem = change.stem.toString();
        bool contiguous = true;
        read_.setParam(0, term);
        read_.execute();
        while (read_.fetch()) {
            storedStems.push_back(read_.value(1).toString());
            if (stem.isEmpty())
                stem = storedStems.back();
            contiguous = contiguous && read_.value(0).toInt() == int(stored.size());
            stored.push_back(read_.value(2).toString());
        }
        read_.close();
        const bool sameStem = std::all_of(storedStems.begin(), storedStems.end(),
                                          [&](const QString& s) { return s == stem; });
        if (stored.empty() && change.added.empty())
            return;
        // The first stored part that a change may reach: the last that starts at or before
        // the lowest product changed. All of them when the rows are not as this writes them.
        std::size_t from = 0;
        if (contiguous && sameStem && !stored.empty()) {
            int lowest = std::numeric_limits<int>::max();
            if (!change.added.empty())
                lowest = change.added.front();
            if (!change.removed.empty())
                lowest = std::min(lowest, change.removed.front());
            while (from + 1 < stored.size() && firstProduct(stored[from + 1]) <= lowest)
                ++from;
        }
        std::vector<int> products;
        for (std::size_t part = from; part < stored.size(); ++part)
            unpackProducts(stored[part], products);
        std::erase_if(products, [&](int id) {
            return std::binary_search(change.removed.begin(), change.removed.end(), id);
        });
        products.insert(products.end(), change.added.begin(), change.added.end());
        sortUnique(products);
        const QStringList parts = packedProducts(products);
        if (!contiguous || !sameStem) {
            drop(term, 0);
            stored.clear();
            from = 0;
        }
        const std::size_t kept = std::min(stored.size(), from + std::size_t(parts.size()));
        for (std::size_t part = from; part < kept; ++part)
            if (parts[qsizetype(part - from)] != stored[part]) {
                update_.setParams({parts[qsizetype(part - from)], term, int(part)});
                update_.execute();
            }
        if (kept < stored.size())
            drop(term, int(kept));
        for (std::size_t part = kept; part < from + std::size_t(parts.size()); ++part)
            rows_.add(term, int(part), stem, parts[qsizetype(part - from)]);
    }

    void finish() { rows_.finish(); }

private:
    void drop(const QString& term, int fromPart) {
        drop_.setParams({term, fromPart});
        drop_.execute();
    }

    Statement read_, drop_, update_;
    TermRows rows_;
};

ProductTexts textsOf(const Statement& row, int first) {
    return {row.value(first).toString(), row.value(first + 1).toString(),
            row.value(first + 2).toString(), row.value(first + 3).toString()};
}

} // namespace

std::int64_t updateSearchIndex(Transaction& write, int threads) {
    // The order of the hits reads the queue too, before it is emptied here.
    updateSearchOrder(write);
#ifdef __GLIBC__
    // At a million products the order's work leaves some 350 MB freed but kept by the
    // allocator, which the terms' work hardly takes again: given back, the terms' memory comes
    // on top of what the import holds, not of the order's high-water mark.
    malloc_trim(0);
#endif
    // An empty index holds no product: the queue has none of them then (the trigger queues
    // nothing for it), and every product is new to it.
    Statement any(write, QStringLiteral("select first 1 1 from search_terms"));
    any.execute();
    const bool empty = !any.fetch();
    any.close();
    Statement queued(
        write,
        empty ? QStringLiteral("select id_product, name, shortcode, fullname, description "
                               "from products")
              : QStringLiteral("select q.id_product, q.indexed, q.name, q.shortcode, q.fullname, "
                               "q.description, p.id_product, p.name, p.shortcode, p.fullname, "
                               "p.description from search_queue q left join products p on "
                               "p.id_product = q.id_product"));
    QueueTerms terms(threads > 0 ? threads : workerThreads());
    std::int64_t indexed = 0;
    queued.execute();
    while (queued.fetch()) {
        QueuedProduct product;
        product.id = queued.value(0).toInt();
        if (empty) {
            product.now = textsOf(queued, 1);
        } else {
            if (queued.value(1).toInt() == 1)
                product.indexed = textsOf(queued, 2);
            if (!queued.value(6).isNull())
                product.now = textsOf(queued, 7);
        }
        terms.add(std::move(product));
        ++indexed;
    }
    queued.close();
    std::vector<const QueuedTerms*> changes = terms.finish();
    Statement(write, QStringLiteral("delete from search_queue")).execute();
    if (indexed == 0)
        return 0;

    InTermOrder inOrder(std::move(changes));
    TermChange change;
    if (empty) {
        // Nothing stored to read: every term is new.
        TermRows rows(write);
        while (inOrder.next(change)) {
            const QStringList parts = packedProducts(change.added);
            const QString term = change.term.toString(), stem = change.stem.toString();
            for (qsizetype part = 0; part < parts.size(); ++part)
                rows.add(term, int(part), stem, parts[part]);
        }
        rows.finish();
        return indexed;
    }
    StoredTerms stored(write);
    while (inOrder.next(change))
        stored.write(change);
    stored.finish();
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
