#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace vendra::db {

// How the search reads text, the same for the word index and for what a buyer types.
namespace search {

// Terms longer than this are cut: the index's TERM and STEM columns hold as many.
inline constexpr int TermLength = 40;
// A stem shorter than this matches nothing by itself ("ось" and "осы" share "ос").
inline constexpr int MinStemLength = 4;
// A word shorter than this is never corrected: one letter wrong in a short word would match
// too many others.
inline constexpr int MinCorrectedLength = 5;

// Upper case, Ё read as Е.
QString normalized(const QString& text);
// Without the eleven separators / \ ( ) . , : ; - _ and blank (nor other white space).
QString withoutSeparators(const QString& text);
bool isSeparator(QChar c);
// The Cyrillic letters that look like Latin ones (А В Е К М Н О Р С Т Х У) read as those,
// on normalized text.
QString foldedCode(const QString& normalizedText);
// The words of a text, normalized: split at the separators, without signs at either end.
QStringList words(const QString& text);
// The Russian stem of a normalized word (Snowball's Russian stemmer), upper case; empty for a
// word that is not all Cyrillic letters or whose stem is shorter than MinStemLength.
QString stem(const QString& normalizedWord);
// The text as it would have come out had the keyboard been on the other layout (ЙЦУКЕН ↔
// QWERTY, by the keys' places); characters without a counterpart stay.
QString otherLayout(const QString& text);
// Whether two words are at most one letter apart (a letter wrong, missing, added, or two
// neighbours swapped).
bool withinOneEdit(const QString& a, const QString& b);

struct Term {
    QString term;
    QString stem; // empty: none
    bool operator==(const Term&) const = default;
};
// The index's terms of one product, each once: the words of its name and description; its
// code and original code whole without separators, and their parts.
std::vector<Term> productTerms(const QString& code, const QString& originalCode,
                               const QString& name, const QString& description);

// productTerms for many products, keeping the stems of the words it has met (a catalogue's
// names repeat their words). One for each thread.
class ProductTerms {
public:
    std::vector<Term> operator()(const QString& code, const QString& originalCode,
                                 const QString& name, const QString& description);

private:
    QString stemOf(const QString& word);
    QHash<QString, QString> stems_;
};

} // namespace search
} // namespace vendra::db
