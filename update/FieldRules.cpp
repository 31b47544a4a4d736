#include "FieldRules.h"

#include "ImportError.h"

#include <algorithm>
#include <limits>

namespace vendra::update {
namespace {

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

QString fieldError(int field, const QString& value, const QString& what) {
    constexpr qsizetype Shown = 40;
    const QString shown = value.size() > Shown ? value.left(Shown - 1) + QChar(0x2026) : value;
    return QStringLiteral("field %1 \"%2\" %3").arg(QString::number(field), shown, what);
}

} // namespace

std::optional<std::int32_t> ParseStrictInteger(QStringView text) {
    const QStringView digits =
        text.startsWith(u'-') || text.startsWith(u'+') ? text.sliced(1) : text;
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), isAsciiDigit))
        return std::nullopt;
    std::int64_t value = 0;
    for (const QChar c : digits) {
        value = value * 10 + (c.unicode() - u'0');
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
            return std::nullopt;
    }
    if (text.startsWith(u'-'))
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<db::Fixed4> ParseStrictAmount(QStringView text) {
    // Fixed4::parse takes exactly the decimal forms with a point, but it also skips blanks.
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace())
        return std::nullopt;
    return db::Fixed4::parse(text.toString());
}

QString CheckedField(const QString& value, FieldKind kind, int field) {
    if (value.isEmpty() || kind == FieldKind::Text)
        return value;
    if (kind == FieldKind::Integer) {
        if (const auto parsed = ParseStrictInteger(value))
            return QString::number(*parsed);
        throw ImportError(fieldError(field, value, QStringLiteral("is not a whole number")));
    }
    const auto parsed = ParseStrictAmount(value);
    if (!parsed)
        throw ImportError(fieldError(
            field, value, QStringLiteral("is not a number with a point before its decimals")));
    const auto magnitude = parsed->units < 0 ? db::Fixed4::fromUnits(-parsed->units) : *parsed;
    if (kind == FieldKind::Price && magnitude >= MaxPackagePrice)
        throw ImportError(fieldError(
            field, value,
            QStringLiteral("is beyond the largest price, %1").arg(MaxPackagePrice.toString())));
    return parsed->toString();
}

} // namespace vendra::update
