#include "SearchIndex.h"

#include "SearchTerms.h"
#include "Statement.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <optional>

namespace vendra::db {

namespace {

using search::Term;

// Ids for new terms are taken from the sequence this many at a time.
constexpr int TermIdBlock = 1000;

class TermIds {
public:
    explicit TermIds(Transaction& write)
        : find_(write, QStringLiteral("select id_term from search_terms where term = ?")),
          insert_(write, QStringLiteral(
                             "insert into search_terms (id_term, term, stem) values (?, ?, ?)")),
          reserve_(write, QStringLiteral("select gen_id(gen_search_terms, %1) from rdb$database")
                              .arg(TermIdBlock)) {}

    int idOf(const Term& term) {
        if (const auto known = ids_.constFind(term.term); known != ids_.cend())
            return *known;
        find_.setParam(0, term.term);
        find_.execute();
        int id = 0;
        if (find_.fetch()) {
            id = find_.value(0).toInt();
            find_.close();
        } else {
            find_.close();
            id = nextId();
            insert_.setParams({id, term.term, term.stem.isEmpty() ? DbValue() : term.stem});
            insert_.execute();
        }
        ids_.insert(term.term, id);
        return id;
    }

private:
    int nextId() {
        if (next_ == last_) {
            reserve_.execute();
            reserve_.fetch();
            last_ = reserve_.value(0).toInt();
            reserve_.close();
            next_ = last_ - TermIdBlock;
        }
        return ++next_;
    }

    Statement find_, insert_, reserve_;
    QHash<QString, int> ids_;
    int next_ = 0, last_ = 0;
};

} // namespace

std::int64_t updateSearchIndex(Transaction& write) {
    Statement queued(write, QStringLiteral("select q.id_product, p.name, p.shortcode, p.fullname, "
                                           "p.description from search_queue q join products p on "
                                           "p.id_product = q.id_product"));
    Statement drop(write, QStringLiteral("delete from product_terms where id_product = ?"));
    Statement add(write,
                  QStringLiteral("insert into product_terms (id_term, id_product) values (?, ?)"));
    TermIds terms(write);
    std::int64_t indexed = 0;
    queued.execute();
    while (queued.fetch()) {
        const int product = queued.value(0).toInt();
        drop.setParam(0, product);
        drop.execute();
        for (const Term& term :
             search::productTerms(queued.value(1).toString(), queued.value(2).toString(),
                                  queued.value(3).toString(), queued.value(4).toString())) {
            add.setParams({terms.idOf(term), product});
            add.execute();
        }
        ++indexed;
    }
    queued.close();
    Statement(write, QStringLiteral("delete from search_queue")).execute();
    return indexed;
}

namespace {

// The words of a run of the text between blanks as they were looked up, and the products of
// each.
struct ChunkMatch {
    QStringList words;
    std::vector<std::vector<int>> products;
};

class Lookup {
public:
    // The outer joins read the terms first, along their indexes, then each term's products
    // along the key: an inner join may start from all the products' terms instead when the
    // engine's figures of the indexes are still those of the empty tables.
    explicit Lookup(Transaction& read)
        : terms_(read, QStringLiteral(
                           "select pt.id_product from search_terms t left join product_terms pt on "
                           "pt.id_term = t.id_term where t.term starting with ? or t.term "
                           "starting with ? or t.stem = ?")),
          exact_(read, QStringLiteral(
                           "select pt.id_product from search_terms t left join product_terms pt on "
                           "pt.id_term = t.id_term where t.term = ? or t.stem = ?")),
          near_(read,
                QStringLiteral("select t.term from search_terms t where (t.term starting with ? or "
                               "reverse(t.term) starting with ?) and char_length(t.term) between ? "
                               "and ? and exists(select 1 from product_terms pt where pt.id_term = "
                               "t.id_term)")),
          stemOf_(read, QStringLiteral("select stem from search_terms where term = ?")) {}

    // The products of the terms that start with the word (as it is, and as a code) or
    // share its stem; sorted, each once.
    std::vector<int> matching(const QString& word) {
        const QString wordStem = search::stem(word);
        terms_.setParams(
            {word, search::foldedCode(word), wordStem.isEmpty() ? DbValue() : DbValue(wordStem)});
        return products(terms_);
    }

    // The products of exactly this term, or of its stem.
    std::vector<int> exactly(const QString& term) {
        stemOf_.setParam(0, term);
        stemOf_.execute();
        const DbValue termStem = stemOf_.fetch() ? stemOf_.value(0) : DbValue();
        stemOf_.close();
        exact_.setParams({term, termStem});
        return products(exact_);
    }

    // The index's term one letter away from the word, if there is one: among several, the
    // one that keeps the word's length, then the first in the alphabet.
    std::optional<QString> correction(const QString& word) {
        const qsizetype half = word.size() / 2;
        QString reversedEnd = word.mid(half);
        std::reverse(reversedEnd.begin(), reversedEnd.end());
        near_.setParams({word.left(half), reversedEnd, int(word.size() - 1), int(word.size() + 1)});
        near_.execute();
        std::vector<QString> found;
        while (near_.fetch()) {
            const QString term = near_.value(0).toString();
            if (term != word && search::withinOneEdit(word, term))
                found.push_back(term);
        }
        near_.close();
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
    static std::vector<int> products(Statement& statement) {
        std::vector<int> ids;
        statement.execute();
        while (statement.fetch())
            if (const DbValue id = statement.value(0); !id.isNull())
                ids.push_back(id.toInt());
        statement.close();
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        return ids;
    }

    Statement terms_, exact_, near_, stemOf_;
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

// Whether a word of the search matches a word of a product's name.
bool wordMatches(const QString& searched, const QString& nameWord) {
    if (nameWord.startsWith(searched) ||
        search::foldedCode(nameWord).startsWith(search::foldedCode(searched)))
        return true;
    const QString searchedStem = search::stem(searched);
    return !searchedStem.isEmpty() && searchedStem == search::stem(nameWord);
}

struct Row {
    int id = 0;
    int rank = 2;
    QString code;
};

// The hits' codes and ranks, read by their keys a batch at a time.
std::vector<Row> rankedRows(Transaction& read, const std::vector<int>& ids,
                            const QStringList& searched, const QString& wholeText) {
    constexpr int Batch = 128;
    QString sql = QStringLiteral(
        "select id_product, name, shortcode, fullname from products where id_product in (");
    for (int i = 0; i < Batch; ++i)
        sql += i ? QStringLiteral(",?") : QStringLiteral("?");
    sql += u')';
    Statement rows(read, sql);
    const QString code =
        search::foldedCode(search::normalized(search::withoutSeparators(wholeText)));
    auto codeOf = [](const DbValue& value) {
        return search::foldedCode(search::normalized(search::withoutSeparators(value.toString())));
    };
    std::vector<Row> result;
    result.reserve(ids.size());
    for (std::size_t from = 0; from < ids.size(); from += Batch) {
        for (int i = 0; i < Batch; ++i)
            rows.setParam(i, ids[std::min(ids.size() - 1, from + std::size_t(i))]);
        rows.execute();
        while (rows.fetch()) {
            Row row{rows.value(0).toInt(), 2, rows.value(1).toString()};
            if (codeOf(rows.value(1)) == code || codeOf(rows.value(2)) == code) {
                row.rank = 0;
            } else {
                const QStringList nameWords = search::words(rows.value(3).toString());
                bool starts = nameWords.size() >= searched.size();
                for (qsizetype w = 0; starts && w < searched.size(); ++w)
                    starts = wordMatches(searched[w], nameWords[w]);
                if (starts)
                    row.rank = 1;
            }
            result.push_back(std::move(row));
        }
        rows.close();
    }
    return result;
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
    std::vector<Row> rows = rankedRows(read, *found, searched, text);
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        const int byCode = QString::compare(a.code, b.code, Qt::CaseInsensitive);
        return byCode != 0 ? byCode < 0 : a.id < b.id;
    });
    hits.count = std::int64_t(rows.size());
    const std::size_t kept = limit > 0 ? std::min(rows.size(), std::size_t(limit)) : rows.size();
    hits.ids.reserve(kept);
    for (std::size_t i = 0; i < kept; ++i)
        hits.ids.push_back(rows[i].id);
    if (changed)
        hits.searchedFor = shown.join(u' ');
    return hits;
}

} // namespace vendra::db
