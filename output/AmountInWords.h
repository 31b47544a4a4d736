#pragma once

#include <QString>

namespace vendra::output {

// A money amount spelled out for printed documents: whole hryvnias in words, "грн.", the
// kopecks as two digits and " коп.", first letter capitalised
// ("Одна тысяча двести тридцать четыре грн. 56 коп."), spelled and declined as Russian and
// Ukrainian grammar wants: один/два before every million and milliard, одна/две before
// hryvnias and thousands; Ukrainian with the Cyrillic і, the apostrophe ’ and мільйони,
// мільярди after 2 to 4. (Older versions printed forms such as "девятсот" and "мiльйона".)
// Amounts below 0.009 (negative ones included) give a single space, and so do amounts that do
// not fit into the twelve whole-part digits (1 000 000 000 000 and more after rounding to
// kopecks), infinities and NaN: a blank field on a form rather than wrong words.
QString AmountInWordsRus(double amount);
QString AmountInWordsUkr(double amount);

} // namespace vendra::output
