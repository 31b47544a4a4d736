/*
 * Keeps the values this seat wrote as a flat list with one entry per row key and field. remember()
 * fills the list and rows() gives the rows to read again. compare() then drops the entries whose
 * value has changed or whose row is gone, and notice() joins its lines into one message.
 */
#include "WrittenFields.h"

#include <algorithm>

namespace vendra::db {

namespace {

// An empty text is written as null, and reads back as null.
bool sameValue(const DbValue& a, const DbValue& b) {
    const auto empty = [](const DbValue& v) { return v.isNull() || v.toString().isEmpty(); };
    return a == b || (empty(a) && empty(b));
}

} // namespace

std::vector<WrittenFields::Row> WrittenFields::rows() const {
    std::vector<Row> rows;
    QStringList keys;
    for (const Write& w : writes_) {
        // Writes to several fields of one row share its key; the row comes back once, as its
        // earliest remaining write holds it.
        if (!keys.contains(w.key)) {
            keys << w.key;
            rows.push_back(w.row);
        }
    }
    return rows;
}

void WrittenFields::remember(const QString& key, const Row& row, const QString& field,
                             const DbValue& value) {
    // The earlier write of the field goes first, so compare() checks against the latest value
    // alone.
    std::erase_if(writes_, [&](const Write& w) { return w.key == key && w.field == field; });
    writes_.push_back({key, row, field, value});
}

QStringList WrittenFields::compare(const QString& key, bool readable,
                                   const std::function<DbValue(const QString&)>& read,
                                   const TextOf& text) {
    QStringList lines;
    std::erase_if(writes_, [&](const Write& w) {
        if (w.key != key)
            return false;
        if (!readable)
            return true;
        const DbValue now = read(w.field);
        if (sameValue(now, w.value))
            return false;
        const auto shown = [&](const DbValue& v) {
            const QString t = text(w.field, v);
            return t.isEmpty() ? QString::fromUtf8("пусто") : t;
        };
        // One arg() call fills the three places in a single pass, so a value that itself contains
        // "%1" is not expanded.
        lines << QString::fromUtf8("%1 — %2 (вы записали %3)")
                     .arg(captions_.value(w.field), shown(now), shown(w.value));
        return true;
    });
    return lines;
}

QString WrittenFields::notice(const QStringList& lines) {
    if (lines.isEmpty())
        return {};
    return QString::fromUtf8("Другое рабочее место изменило после вас: ") +
           lines.join(QStringLiteral("; ")) + u'.';
}

} // namespace vendra::db
