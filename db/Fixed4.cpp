/*
 * Turns decimal text into a signed 64-bit count of 1/10000 and back, and rounds such counts, in
 * integer arithmetic throughout so that no binary fraction creeps in. Parsing builds a magnitude
 * and applies the sign last; range checks come before the arithmetic they protect.
 */
#include "Fixed4.h"

#include <limits>

namespace vendra::db {

std::optional<Fixed4> Fixed4::parse(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    int i = 0;
    bool negative = false;
    if (t[i] == u'-' || t[i] == u'+') {
        negative = t[i] == u'-';
        ++i;
    }
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    auto isDigit = [&t](int at) { return at < t.size() && t[at] >= u'0' && t[at] <= u'9'; };
    std::int64_t whole = 0;
    int wholeDigits = 0;
    for (; isDigit(i); ++i, ++wholeDigits) {
        const int digit = t[i].unicode() - u'0';
        // Tested before multiplying, so whole * Scale stays in range: after 92233720368547 a
        // further 7 passes and an 8 is refused.
        if (whole > (max / Scale - digit) / 10)
            return std::nullopt;
        whole = whole * 10 + digit;
    }
    std::int64_t fraction = 0;
    int fractionDigits = 0;
    bool roundUp = false;
    if (i < t.size() && t[i] == u'.') {
        ++i;
        for (; isDigit(i); ++i, ++fractionDigits) {
            const int digit = t[i].unicode() - u'0';
            // The fifth decimal alone decides the rounding; later ones are only checked to be
            // digits. "0.00005" gives 1 unit, "0.000049" gives 0.
            if (fractionDigits < 4)
                fraction = fraction * 10 + digit;
            else if (fractionDigits == 4)
                roundUp = digit >= 5;
        }
    }
    // Refuses trailing characters and a lone sign or point; "5." and ".5" both pass.
    if (i != t.size() || wholeDigits + fractionDigits == 0)
        return std::nullopt;
    for (int d = fractionDigits; d < 4; ++d)
        fraction *= 10;
    // whole * Scale fits (checked above); the fraction and its rounding may still not.
    std::int64_t units = whole * Scale;
    if (units > max - fraction - (roundUp ? 1 : 0))
        return std::nullopt;
    units += fraction + (roundUp ? 1 : 0);
    return Fixed4{negative ? -units : units};
}

Fixed4 Fixed4::rounded(int places) const {
    std::int64_t step = 1;
    for (int i = places; i < 4; ++i)
        step *= 10;
    const std::int64_t rest = units % step; // same sign as units
    const std::int64_t cut = units - rest;
    const std::int64_t half = step / 2;
    std::int64_t away = cut;
    // To 2 places, 123450 units have step 100 and rest 50, giving 123500; -123450 gives -123500.
    // Without step > 1, four places would add a unit, since rest and half are both 0.
    if (step > 1 && (rest >= half || rest <= -half) &&
        __builtin_add_overflow(cut, rest < 0 ? -step : step, &away))
        away = cut;
    return Fixed4{away};
}

QString Fixed4::toString() const {
    const bool negative = units < 0;
    // Magnitude as unsigned so that the smallest int64 has a positive form too.
    const std::uint64_t magnitude =
        negative ? std::uint64_t(0) - static_cast<std::uint64_t>(units) : std::uint64_t(units);
    QString out = QString::number(magnitude / Scale);
    std::uint64_t fraction = magnitude % Scale;
    if (fraction != 0) {
        // Padding keeps leading zeros: 120050 units leave fraction 50, then "0050", printed as
        // "12.005".
        QString digits = QString::number(fraction).rightJustified(4, u'0');
        while (digits.endsWith(u'0'))
            digits.chop(1);
        out += u'.' + digits;
    }
    return negative ? u'-' + out : out;
}

} // namespace vendra::db
