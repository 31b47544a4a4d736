/*
 * Packs a row's values into one block of bytes and reads them back. The block holds a field count,
 * one offset per field, then the values, each a type byte followed by its payload. The constructor
 * builds it through appendValue; value(), sortKey() and replace() find a field through at(), which
 * checks the index and follows the offset. Numbers are copied as they lie in memory, so a block
 * can be read only with the same type sizes and byte order.
 */
#include "PackedRow.h"

#include "Win1251.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace vendra::db {

namespace {

// The type byte before each payload. A new kind needs a writer in appendValue and a case in
// value().
enum Tag : char { Null, Integer, Fixed, Double, Text, WideText, Date, Time, DateTime };

using Offset = std::uint32_t;

template <typename T> void append(std::vector<char>& out, const T& v) {
    const char* p = reinterpret_cast<const char*>(&v);
    out.insert(out.end(), p, p + sizeof v);
}

// Numbers follow a type byte and texts of any length, so they are often unaligned; memcpy reads
// them at any address.
template <typename T> T read(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Whether the text survives the trip through Windows-1251 unchanged.
bool fitsWin1251(const QString& text, const QByteArray& bytes) {
    // Compares by index, which relies on toWin1251 giving one byte per UTF-16 unit and '?' for
    // what it cannot map. A '?' that stands in the text itself still passes.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '?' && text[i] != u'?')
            return false;
    return true;
}

void appendValue(std::vector<char>& out, const DbValue& value) {
    struct Visitor {
        std::vector<char>& out;
        void operator()(std::monostate) const { out.push_back(Null); }
        void operator()(std::int64_t v) const {
            out.push_back(Integer);
            append(out, v);
        }
        void operator()(Fixed4 v) const {
            out.push_back(Fixed);
            append(out, v.units);
        }
        void operator()(double v) const {
            out.push_back(Double);
            append(out, v);
        }
        void operator()(const QString& v) const {
            const QByteArray bytes = toWin1251(v);
            if (fitsWin1251(v, bytes)) {
                out.push_back(Text);
                append(out, static_cast<std::uint32_t>(bytes.size()));
                out.insert(out.end(), bytes.begin(), bytes.end());
            } else {
                out.push_back(WideText);
                // The length counts UTF-16 units, not bytes: 3 units take 6 bytes after it.
                append(out, static_cast<std::uint32_t>(v.size()));
                const char* p = reinterpret_cast<const char*>(v.constData());
                out.insert(out.end(), p, p + v.size() * sizeof(QChar));
            }
        }
        void operator()(QDate v) const {
            out.push_back(Date);
            append(out, v.toJulianDay());
        }
        void operator()(QTime v) const {
            out.push_back(Time);
            append(out, v.msecsSinceStartOfDay());
        }
        void operator()(const QDateTime& v) const {
            out.push_back(DateTime);
            // Only the date and the time of day are kept; a time zone or UTC mark is not stored.
            append(out, v.date().toJulianDay());
            append(out, v.time().msecsSinceStartOfDay());
        }
        // A row read holds none; kept as its text.
        void operator()(const BlobText& v) const { (*this)(v.toString()); }
    };
    std::visit(Visitor{out}, value.storage());
}

} // namespace

PackedRow::PackedRow(const std::vector<DbValue>& values) {
    const size_t header = (values.size() + 1) * sizeof(Offset);
    data_.resize(header);
    for (size_t i = 0; i < values.size(); ++i) {
        const Offset at = static_cast<Offset>(data_.size());
        // Slot 0 is for the count, so field i has slot i + 1. With three fields the header takes
        // 16 bytes and the first value starts at 16. The address is taken anew for each field
        // because appendValue can move the block.
        std::memcpy(data_.data() + (i + 1) * sizeof(Offset), &at, sizeof at);
        appendValue(data_, values[i]);
    }
    const auto count = static_cast<Offset>(values.size());
    std::memcpy(data_.data(), &count, sizeof count);
    data_.shrink_to_fit();
}

int PackedRow::fieldCount() const {
    return data_.empty() ? 0 : static_cast<int>(read<Offset>(data_.data()));
}

const char* PackedRow::at(int field) const {
    if (field < 0 || field >= fieldCount())
        throw std::out_of_range("PackedRow::value");
    return data_.data() + read<Offset>(data_.data() + (field + 1) * sizeof(Offset));
}

SortKey PackedRow::sortKey(int field) const {
    const char* p = at(field);
    if (static_cast<Tag>(*p) != Text)
        return sortKeyOf(value(field));
    SortKey key;
    key.kind = SortKey::Kind::Text;
    // Skips the type byte and the 4-byte length.
    key.text.assign(p + 5, read<std::uint32_t>(p + 1));
    return key;
}

DbValue PackedRow::value(int field) const {
    const char* p = at(field);
    const char* payload = p + 1;
    switch (static_cast<Tag>(*p)) {
    case Null:
        return {};
    case Integer:
        return read<std::int64_t>(payload);
    case Fixed:
        return Fixed4::fromUnits(read<std::int64_t>(payload));
    case Double:
        return read<double>(payload);
    case Text:
        return fromWin1251(payload + 4, read<std::uint32_t>(payload));
    case WideText:
        return QString(reinterpret_cast<const QChar*>(payload + 4),
                       static_cast<qsizetype>(read<std::uint32_t>(payload)));
    case Date:
        return QDate::fromJulianDay(read<qint64>(payload));
    case Time:
        return QTime::fromMSecsSinceStartOfDay(read<int>(payload));
    case DateTime:
        return QDateTime(QDate::fromJulianDay(read<qint64>(payload)),
                         QTime::fromMSecsSinceStartOfDay(read<int>(payload + 8)));
    }
    throw std::logic_error("PackedRow: unknown value type");
}

void PackedRow::replace(int field, const DbValue& value) {
    const char* p = at(field);
    const auto begin = static_cast<size_t>(p - data_.data());
    // Values lie in field order without gaps, so a field ends where the next one begins and the
    // last ends with the block.
    const size_t end = field + 1 < fieldCount()
                           ? read<Offset>(data_.data() + (field + 2) * sizeof(Offset))
                           : data_.size();
    thread_local std::vector<char> packed; // kept: a recalculation replaces row after row
    packed.clear();
    appendValue(packed, value);
    // An equal size keeps every offset valid, even when the type byte changes: an Integer and a
    // Fixed both take 9 bytes. Going from Null to Fixed grows the field from 1 byte to 9 and needs
    // the rebuild below.
    if (packed.size() == end - begin) {
        std::memcpy(data_.data() + begin, packed.data(), packed.size());
        return;
    }
    std::vector<DbValue> values = unpack();
    values[static_cast<size_t>(field)] = value;
    *this = PackedRow(values);
}

std::vector<DbValue> PackedRow::unpack() const {
    std::vector<DbValue> values(fieldCount());
    for (int i = 0; i < fieldCount(); ++i)
        values[i] = value(i);
    return values;
}

} // namespace vendra::db
