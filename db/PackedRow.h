#pragma once

#include "DbValue.h"
#include "SortKey.h"

#include <vector>

namespace vendra::db {

// One dataset row packed into a single block: a table of field offsets, then each value
// as a type byte and its bytes, texts in Windows-1251. A 100,000-row product list takes a
// fraction of the memory that separate value objects would.
class PackedRow {
public:
    PackedRow() = default;
    explicit PackedRow(const std::vector<DbValue>& values);

    // No row: a place whose row is not held.
    bool empty() const { return data_.empty(); }
    int fieldCount() const;
    DbValue value(int field) const;
    // The field as the sort of loaded rows compares it; texts straight from their bytes.
    SortKey sortKey(int field) const;
    std::vector<DbValue> unpack() const;
    // Replaces one field's value; in place when its packed size stays the same.
    void replace(int field, const DbValue& value);
    bool operator==(const PackedRow&) const = default;

private:
    const char* at(int field) const; // the field's type byte

    std::vector<char> data_;
};

} // namespace vendra::db
