/*
 * Shortens text to a number of characters, by whole words or whole clauses.
 */
#include "TextFit.h"

namespace vendra::supplier {

QString FitWords(const QString& text, int width) {
    if (text.size() <= width)
        return text;
    // The search starts at index width, so a word ending exactly at the limit survives: "ab cd" at
    // 2 gives "ab".
    const qsizetype blank = text.lastIndexOf(u' ', width);
    return (blank > 0 ? text.left(blank) : text.left(width)).trimmed();
}

QString FitClauses(const QStringList& clauses, int width) {
    QString text;
    for (const QString& clause : clauses) {
        if (text.isEmpty())
            text = FitWords(clause, width);
        else if (text.size() + 1 + clause.size() <= width)
            text += u' ' + clause;
        else
            break;
    }
    return text;
}

} // namespace vendra::supplier
