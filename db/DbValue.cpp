/*
 * Converts a DbValue to a plain type by visiting the alternative its variant holds. The numeric
 * and date conversions end in a catch-all that gives zero or an invalid date, so null and
 * unrelated types never throw.
 */
#include "DbValue.h"

#include <cmath>

namespace vendra::db {

namespace {
// Joins lambdas into one visitor; a lambda taking the exact type wins over a generic const auto&
// one, which gets only the alternatives left.
template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
} // namespace

// Fractions are cut toward zero, so 2.9 gives 2 and -2.9 gives -2. Text must be a whole number:
// "2.9" gives 0 here.
std::int64_t DbValue::toInt64() const {
    return std::visit(
        Overloaded{[](std::int64_t v) { return v; },
                   [](Fixed4 v) { return v.units / Fixed4::Scale; },
                   [](double v) { return static_cast<std::int64_t>(v); },
                   [](const QString& v) -> std::int64_t { return v.trimmed().toLongLong(); },
                   [](const auto&) { return std::int64_t{0}; }},
        v_);
}

// Doubles round to the nearest unit, halves away from zero, where toInt64() truncates; text that
// does not parse gives zero.
Fixed4 DbValue::toFixed() const {
    return std::visit(
        Overloaded{[](std::int64_t v) { return Fixed4::fromInt(v); }, [](Fixed4 v) { return v; },
                   [](double v) { return Fixed4::fromUnits(std::llround(v * Fixed4::Scale)); },
                   [](const QString& v) { return Fixed4::parse(v).value_or(Fixed4{}); },
                   [](const auto&) { return Fixed4{}; }},
        v_);
}

double DbValue::toDouble() const {
    return std::visit(Overloaded{[](std::int64_t v) { return static_cast<double>(v); },
                                 [](Fixed4 v) { return v.toDouble(); }, [](double v) { return v; },
                                 [](const QString& v) { return v.trimmed().toDouble(); },
                                 [](const auto&) { return 0.0; }},
                      v_);
}

// Text is not parsed as a date.
QDate DbValue::toDate() const {
    return std::visit(Overloaded{[](QDate v) { return v; },
                                 [](const QDateTime& v) { return v.date(); },
                                 [](const auto&) { return QDate{}; }},
                      v_);
}

// Seventeen significant digits let a double be read back exactly, though 0.1 becomes
// "0.10000000000000001".
QString DbValue::toString() const {
    return std::visit(
        Overloaded{[](std::monostate) { return QString{}; },
                   [](std::int64_t v) { return QString::number(v); },
                   [](Fixed4 v) { return v.toString(); },
                   [](double v) { return QString::number(v, 'g', 17); },
                   [](const QString& v) { return v; },
                   [](QDate v) { return v.toString(u"dd.MM.yyyy"); },
                   [](QTime v) { return v.toString(u"HH:mm:ss"); },
                   [](const QDateTime& v) { return v.toString(u"dd.MM.yyyy HH:mm:ss"); },
                   [](const BlobText& v) { return v.toString(); }},
        v_);
}

} // namespace vendra::db
