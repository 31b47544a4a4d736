/*
 * Fixes the C library's decimal separator and turns typed text into a fixed-point number.
 */
#include "DecimalSeparator.h"

#include <clocale>

namespace vendra::app {

void UseDotDecimalSeparator() {
    std::setlocale(LC_NUMERIC, "C");
}

char CurrentDecimalSeparator() {
    return *std::localeconv()->decimal_point;
}

std::optional<db::Fixed4> ParseTypedNumber(const QString& text) {
    QString number = text.trimmed();
    for (const QChar blank : {QChar(u' '), QChar(0x00A0), QChar(0x202F)})
        number.remove(blank); // between groups of thousands
    // "1.712,45" holds one of each, which makes 2, so it is refused rather than guessed at.
    if (number.count(u',') + number.count(u'.') > 1)
        return std::nullopt;
    number.replace(u',', u'.');
    return db::Fixed4::parse(number);
}

} // namespace vendra::app
