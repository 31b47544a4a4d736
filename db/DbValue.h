#pragma once

#include "BlobText.h"
#include "Fixed4.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <cstdint>
#include <variant>

namespace vendra::db {

// One value read from or bound to a statement. Null is distinct from an empty text.
class DbValue {
public:
    using Storage = std::variant<std::monostate, std::int64_t, Fixed4, double, QString, QDate,
                                 QTime, QDateTime, BlobText>;

    DbValue() = default;
    DbValue(std::int64_t v) : v_(v) {}
    DbValue(int v) : v_(std::int64_t{v}) {}
    DbValue(Fixed4 v) : v_(v) {}
    DbValue(double v) : v_(v) {}
    DbValue(const QString& v) : v_(v) {}
    DbValue(const char* v) : v_(QString::fromUtf8(v)) {}
    DbValue(QDate v) : v_(v) {}
    DbValue(QTime v) : v_(v) {}
    DbValue(QDateTime v) : v_(v) {}
    // Bound to a blob parameter only.
    DbValue(BlobText v) : v_(std::move(v)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
    const Storage& storage() const { return v_; }

    template <typename T> bool holds() const { return std::holds_alternative<T>(v_); }

    // Conversions; null gives 0 / empty / an invalid date.
    std::int64_t toInt64() const;
    int toInt() const { return static_cast<int>(toInt64()); }
    Fixed4 toFixed() const;
    double toDouble() const;
    QDate toDate() const;
    // Numbers with "." as decimal separator, dates as dd.MM.yyyy.
    QString toString() const;

    bool operator==(const DbValue&) const = default;

private:
    Storage v_;
};

} // namespace vendra::db
