#pragma once

namespace vendra::db {

// What a field holds, by the column's declared type. Calculated fields are money.
enum class FieldKind {
    Text,     // CHAR, VARCHAR
    Integer,  // SMALLINT, INTEGER, BIGINT without decimals
    Decimal,  // NUMERIC and DECIMAL with decimals
    Float,    // FLOAT, DOUBLE PRECISION
    Currency, // calculated money
    Date,
    Time,
    DateTime,
    Boolean,
    Blob,
};

// The width in characters a field takes by default in a grid: its declared length for text,
// otherwise a width that fits the kind's usual values.
int defaultDisplayWidth(FieldKind kind, int declaredLength);

} // namespace vendra::db
