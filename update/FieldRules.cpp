/*
 * Checks the text of a package field and returns it in the form to bind. CheckedField first tries
 * the strict parser for the kind; if that refuses, isNumberForm tells a well-formed number that is
 * too large from text that is no number, and fieldError raises the matching failure.
 */
#include "FieldRules.h"

#include "ImportError.h"

#include <algorithm>
#include <limits>

namespace vendra::update {
namespace {

bool isAsciiDigit(QChar c) {
    // Compared by hand because QChar::isDigit also accepts the digits of other scripts.
    return c >= u'0' && c <= u'9';
}

ImportError fieldError(int field, const QString& value, FailureKind kind) {
    constexpr qsizetype Shown = 40;
    Failure failure;
    failure.kind = kind;
    failure.field = field;
    // 39 characters and an ellipsis make up the 40 shown.
    failure.value = value.size() > Shown ? value.left(Shown - 1) + QChar(0x2026) : value;
    return ImportError(std::move(failure));
}

// An optional sign and digits, with at most one decimal point among or after them: the
// forms that only their size can make unfit.
bool isNumberForm(QStringView text, bool point) {
    const QStringView digits =
        text.startsWith(u'-') || text.startsWith(u'+') ? text.sliced(1) : text;
    bool seenDigit = false;
    // Without a point allowed, it counts as already seen, so the first "." fails: "1.5" is no form
    // of a whole number.
    bool seenPoint = !point;
    for (const QChar c : digits) {
        if (c == u'.' && !seenPoint)
            seenPoint = true;
        else if (isAsciiDigit(c))
            seenDigit = true;
        else
            return false;
    }
    return seenDigit;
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
        // Stopping here keeps a long run of digits from overflowing 64 bits. One more than the
        // maximum is let through for -2147483648; without the minus, the last test refuses it.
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
        // "3000000000" is out of range, "1.5" is not a whole number.
        throw fieldError(field, value,
                         isNumberForm(value, false) ? FailureKind::IntegerOutOfRange
                                                    : FailureKind::NotWholeNumber);
    }
    const auto parsed = ParseStrictAmount(value);
    if (!parsed && !isNumberForm(value, true))
        throw fieldError(field, value, FailureKind::NotDecimal);
    if (!parsed)
        throw fieldError(field, value,
                         kind == FieldKind::Price ? FailureKind::PriceTooLarge
                                                  : FailureKind::AmountOutOfRange);
    const auto magnitude = parsed->units < 0 ? db::Fixed4::fromUnits(-parsed->units) : *parsed;
    // The bound itself is refused, with either sign: 999999999.9999 passes, 1000000000 does not.
    if (kind == FieldKind::Price && magnitude >= MaxPackagePrice)
        throw fieldError(field, value, FailureKind::PriceTooLarge);
    return parsed->toString();
}

} // namespace vendra::update
