#include "SearchTerms.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <libstemmer.h>
#include <memory>

namespace vendra::db::search {

namespace {

constexpr char16_t CapitalYo = 0x0401;
constexpr char16_t CapitalYe = 0x0415;

bool isCyrillicLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x0410 && u <= 0x044F) || u == 0x0401 || u == 0x0451;
}

struct StemmerDeleter {
    void operator()(sb_stemmer* stemmer) const { sb_stemmer_delete(stemmer); }
};

sb_stemmer* russianStemmer() {
    // The stemmer keeps its work in itself: one for each thread.
    thread_local const std::unique_ptr<sb_stemmer, StemmerDeleter> stemmer(
        sb_stemmer_new("russian", "UTF_8"));
    return stemmer.get();
}

// The Cyrillic letters of codes that look like Latin ones, and those Latin ones.
const QString& lookAlikeCyrillic() {
    static const QString letters = QString::fromUtf8("АВЕКМНОРСТХУ");
    return letters;
}
const QString& lookAlikeLatin() {
    static const QString letters = QStringLiteral("ABEKMHOPCTXY");
    return letters;
}

// The Latin look-alike of a capital Cyrillic letter (А to Я), or 0.
char16_t latinLookAlike(char16_t c) {
    static const std::array<char16_t, 32> table = [] {
        std::array<char16_t, 32> latin{};
        for (qsizetype i = 0; i < lookAlikeCyrillic().size(); ++i)
            latin[lookAlikeCyrillic()[i].unicode() - 0x0410] = lookAlikeLatin()[i].unicode();
        return latin;
    }();
    return c >= 0x0410 && c < 0x0430 ? table[c - 0x0410] : 0;
}

void foldInPlace(QString& text) {
    for (QChar& c : text)
        if (const char16_t latin = latinLookAlike(c.unicode()))
            c = QChar(latin);
}

// A word cut from a text: normalized and cut to TermLength.
QString normalizedWord(QStringView word) {
    QString result = word.toString().toUpper();
    result.replace(QChar(CapitalYo), QChar(CapitalYe));
    result.truncate(TermLength);
    return result;
}

// Calls fn with each word of the text as words() gives it.
template <class Fn> void forEachWord(QStringView text, Fn fn) {
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i <= size; ++i) {
        if (i < size && !isSeparator(text[i]))
            continue;
        qsizetype begin = start, end = i;
        while (begin < end && !text[begin].isLetterOrNumber())
            ++begin;
        while (end > begin && !text[end - 1].isLetterOrNumber())
            --end;
        if (end > begin)
            fn(normalizedWord(text.mid(begin, end - begin)));
        start = i + 1;
    }
}

// The keys of the two layouts, place by place (upper case for the letters).
const QString& qwertyKeys() {
    static const QString keys = QStringLiteral("QWERTYUIOP[]ASDFGHJKL;'ZXCVBNM,.`");
    return keys;
}
const QString& jcukenKeys() {
    static const QString keys = QString::fromUtf8("ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ");
    return keys;
}

} // namespace

QString normalized(const QString& text) {
    QString result = text.toUpper();
    result.replace(QChar(CapitalYo), QChar(CapitalYe));
    return result;
}

bool isSeparator(QChar c) {
    switch (c.unicode()) {
    case u'/':
    case u'\\':
    case u'(':
    case u')':
    case u' ':
    case u'.':
    case u',':
    case u':':
    case u';':
    case u'-':
    case u'_':
        return true;
    default:
        return c.isSpace();
    }
}

QString withoutSeparators(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (QChar c : text)
        if (!isSeparator(c))
            result += c;
    return result;
}

QString foldedCode(const QString& normalizedText) {
    QString result = normalizedText;
    foldInPlace(result);
    return result;
}

QStringList words(const QString& text) {
    QStringList result;
    forEachWord(text, [&](QString&& word) { result << std::move(word); });
    return result;
}

QString stem(const QString& normalizedWord) {
    if (normalizedWord.isEmpty())
        return {};
    for (QChar c : normalizedWord)
        if (!isCyrillicLetter(c))
            return {};
    const QByteArray lower = normalizedWord.toLower().toUtf8();
    sb_stemmer* stemmer = russianStemmer();
    if (!stemmer)
        return {};
    const sb_symbol* stemmed = sb_stemmer_stem(
        stemmer, reinterpret_cast<const sb_symbol*>(lower.constData()), int(lower.size()));
    if (!stemmed)
        return {};
    const QString result =
        QString::fromUtf8(reinterpret_cast<const char*>(stemmed), sb_stemmer_length(stemmer))
            .toUpper();
    return result.size() >= MinStemLength ? result.left(TermLength) : QString();
}

QString otherLayout(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        const QChar upper = c.toUpper();
        const bool lower = upper != c;
        qsizetype at = qwertyKeys().indexOf(upper);
        QChar mapped = c;
        if (at >= 0)
            mapped = jcukenKeys()[at];
        else if ((at = jcukenKeys().indexOf(upper)) >= 0)
            mapped = qwertyKeys()[at];
        // A sign's key gives the small letter, as it does with the Shift key up.
        result += lower || !c.isLetter() ? mapped.toLower() : mapped;
    }
    return result;
}

bool withinOneEdit(const QString& a, const QString& b) {
    if (a == b)
        return true;
    const qsizetype la = a.size(), lb = b.size();
    if (la == lb) {
        qsizetype first = -1, count = 0;
        for (qsizetype i = 0; i < la; ++i)
            if (a[i] != b[i]) {
                if (count++ == 0)
                    first = i;
            }
        if (count == 1)
            return true;
        // Two neighbours swapped.
        return count == 2 && first + 1 < la && a[first] == b[first + 1] && a[first + 1] == b[first];
    }
    if (std::abs(la - lb) != 1)
        return false;
    const QString& longer = la > lb ? a : b;
    const QString& shorter = la > lb ? b : a;
    qsizetype i = 0;
    while (i < shorter.size() && shorter[i] == longer[i])
        ++i;
    return QStringView(shorter).mid(i) == QStringView(longer).mid(i + 1);
}

std::vector<Term> productTerms(const QString& code, const QString& originalCode,
                               const QString& name, const QString& description) {
    return ProductTerms()(code, originalCode, name, description);
}

std::vector<Term> ProductTerms::operator()(const QString& code, const QString& originalCode,
                                           const QString& name, const QString& description) {
    std::vector<Term> terms;
    terms.reserve(16);
    // A product has a few dozen terms at most: a look along them beats a set.
    auto isNew = [&](const QString& term) {
        return !term.isEmpty() && std::none_of(terms.begin(), terms.end(),
                                               [&](const Term& t) { return t.term == term; });
    };
    for (const QString* text : {&name, &description})
        forEachWord(*text, [&](QString&& word) {
            if (isNew(word)) {
                QString wordStem = stemOf(word);
                terms.push_back({std::move(word), std::move(wordStem)});
            }
        });
    for (const QString* text : {&code, &originalCode}) {
        QString whole = normalized(withoutSeparators(*text));
        foldInPlace(whole);
        whole.truncate(TermLength);
        if (isNew(whole))
            terms.push_back({std::move(whole), {}});
        forEachWord(*text, [&](QString&& part) {
            foldInPlace(part);
            if (isNew(part))
                terms.push_back({std::move(part), {}});
        });
    }
    return terms;
}

QString ProductTerms::stemOf(const QString& word) {
    // Only a word of Cyrillic letters has a stem: the others (numbers, codes) would fill the
    // store with words met once.
    if (!isCyrillicLetter(word.front()))
        return {};
    const auto known = stems_.constFind(word);
    if (known != stems_.constEnd())
        return *known;
    // Names in a catalogue share a few thousand words; a store that grows past that holds
    // words met once.
    if (stems_.size() >= 65536)
        stems_.clear();
    return *stems_.insert(word, stem(word));
}

} // namespace vendra::db::search
