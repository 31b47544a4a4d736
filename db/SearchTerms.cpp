#include "SearchTerms.h"

#include <QHash>
#include <QSet>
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
    static const QString separators = QStringLiteral("/\\() .,:;-_");
    return separators.contains(c) || c.isSpace();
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
    static const QString cyrillic = QString::fromUtf8("АВЕКМНОРСТХУ");
    static const QString latin = QStringLiteral("ABEKMHOPCTXY");
    QString result = normalizedText;
    for (QChar& c : result) {
        const qsizetype at = cyrillic.indexOf(c);
        if (at >= 0)
            c = latin[at];
    }
    return result;
}

QStringList words(const QString& text) {
    QStringList result;
    QString word;
    auto flush = [&] {
        qsizetype begin = 0, end = word.size();
        while (begin < end && !word[begin].isLetterOrNumber())
            ++begin;
        while (end > begin && !word[end - 1].isLetterOrNumber())
            --end;
        if (end > begin)
            result << normalized(word.mid(begin, end - begin)).left(TermLength);
        word.clear();
    };
    for (QChar c : text) {
        if (isSeparator(c))
            flush();
        else
            word += c;
    }
    flush();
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
    std::vector<Term> terms;
    QSet<QString> seen;
    auto add = [&](const QString& term, const QString& termStem) {
        if (term.isEmpty() || seen.contains(term))
            return;
        seen.insert(term);
        terms.push_back({term, termStem});
    };
    for (const QString& text : {name, description})
        for (const QString& word : words(text))
            add(word, stem(word));
    for (const QString& text : {code, originalCode}) {
        add(foldedCode(normalized(withoutSeparators(text))).left(TermLength), {});
        for (const QString& part : words(text))
            add(foldedCode(part), {});
    }
    return terms;
}

} // namespace vendra::db::search
