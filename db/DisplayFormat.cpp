/*
 * Turns a value into display text by a mask. formatValue picks the route by the type stored: dates
 * and times go through a mask translated for Qt, text stays as it is, and numbers become
 * fixed-point and go to formatFixed. That function works in integers throughout, so no binary
 * rounding error reaches the text.
 */
#include "DisplayFormat.h"

namespace vendra::db {

namespace {

bool isDateOrTimeMask(const QString& mask) {
    return mask.contains(u'd') || mask.contains(u'y') || mask.contains(u'H') || mask.contains(u'h');
}

// "dd.mm.yyyy" -> Qt's "dd.MM.yyyy": "mm" is the month unless it follows an hour.
QString qtDateMask(const QString& mask) {
    // In "dd.mm.yyyy hh:mm" the hour is at 11, so the "mm" at 3 becomes "MM" and the one at 14
    // stays as minutes. The search is case-sensitive and does not find a replaced "MM" again.
    QString out = mask;
    const qsizetype hour = std::max(out.indexOf(u'h', 0, Qt::CaseInsensitive), qsizetype(-1));
    qsizetype at = out.indexOf(QLatin1String("mm"));
    while (at >= 0) {
        if (hour < 0 || at < hour)
            out.replace(at, 2, QLatin1String("MM"));
        at = out.indexOf(QLatin1String("mm"), at + 2);
    }
    return out;
}

} // namespace

QString formatFixed(Fixed4 value, const QString& mask) {
    const qsizetype point = mask.indexOf(u'.');
    const QString fractionMask = point < 0 ? QString() : mask.mid(point + 1);
    // Zeros after the point are decimals always shown, the mask's length there is the most shown:
    // "0.##" requires 0 and allows 2.
    const int required = static_cast<int>(fractionMask.count(u'0'));
    const int allowed = static_cast<int>(fractionMask.size());
    const bool grouped = mask.left(point < 0 ? mask.size() : point).contains(u',');

    // Round the magnitude to `allowed` decimals, half away from zero, in exact integers.
    const bool negative = value.units < 0;
    // Negating as unsigned keeps the most negative value correct, whose magnitude does not fit the
    // signed type.
    std::uint64_t magnitude =
        negative ? std::uint64_t(0) - std::uint64_t(value.units) : std::uint64_t(value.units);
    // With two decimals allowed, step is 100: 12345 units (1.2345) become (12345 + 50) / 100 =
    // 123, shown as 1.23.
    std::uint64_t step = 1;
    for (int i = allowed; i < 4; ++i)
        step *= 10;
    magnitude = (magnitude + step / 2) / step;
    std::uint64_t fractionScale = 1;
    for (int i = 0; i < std::min(allowed, 4); ++i)
        fractionScale *= 10;
    const std::uint64_t whole = magnitude / fractionScale;
    // Padding restores leading zeros: a remainder of 5 with two decimals must read "05", not "5".
    QString fraction =
        allowed == 0
            ? QString()
            : QString::number(magnitude % fractionScale).rightJustified(std::min(allowed, 4), u'0');
    // Drops optional zeros only: under "0.##", 1.50 becomes 1.5, and 2.00 loses its whole fraction
    // and with it the point.
    while (fraction.size() > required && fraction.endsWith(u'0'))
        fraction.chop(1);

    QString digits = QString::number(whole);
    // Works from the right so that earlier insertions do not shift later positions; at > 0 avoids
    // a leading separator for "123".
    if (grouped)
        for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
            digits.insert(at, QChar(ThousandsSeparator));
    QString out = digits;
    if (!fraction.isEmpty())
        out += u'.' + fraction;
    // A value rounded to nothing gets no sign: -0.004 with two decimals shows 0.00.
    if (negative && magnitude != 0)
        out.prepend(u'-');
    return out;
}

QString formatValue(const DbValue& value, const QString& mask) {
    if (value.isNull())
        return {};
    if (mask.isEmpty())
        return value.toString();
    if (value.holds<QDate>() || value.holds<QDateTime>() || value.holds<QTime>()) {
        const QString qtMask = qtDateMask(mask);
        if (value.holds<QDate>())
            return value.toDate().toString(qtMask);
        if (value.holds<QTime>())
            return std::get<QTime>(value.storage()).toString(qtMask);
        return std::get<QDateTime>(value.storage()).toString(qtMask);
    }
    // A date mask on a number would make no sense as a number mask, so the plain text is shown.
    if (isDateOrTimeMask(mask) || value.holds<QString>())
        return value.toString();
    return formatFixed(value.toFixed(), mask);
}

} // namespace vendra::db
