#pragma once

#include "DbValue.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace vendra::db {

// What this seat wrote to the watched fields of a dataset's rows, kept until a later read of
// the row shows another value there: another seat wrote the field after this one and won.
// That field is told to the user once ("Другое рабочее место изменило после вас: …") and
// forgotten; a field read back as written stays remembered until this seat writes it again.
class WrittenFields {
public:
    using Row = std::vector<DbValue>;
    // Shows a value as the window shows it.
    using TextOf = std::function<QString(const QString& field, const DbValue& value)>;

    // A field whose writes are remembered, with the caption the message names it by.
    void watch(const QString& field, const QString& caption) { captions_[field] = caption; }
    bool watches(const QString& field) const { return captions_.contains(field); }
    bool watchesAny() const { return !captions_.isEmpty(); }
    // The rows with remembered writes, in the form they were written (for re-reading them).
    std::vector<Row> rows() const;
    bool empty() const { return writes_.empty(); }

    // The field of the row `key` now holds `value` as this seat wrote it (row: the whole row).
    void remember(const QString& key, const Row& row, const QString& field, const DbValue& value);
    // Compares the fields remembered for the row `key` with the values read now (read gives
    // them, by field); forgets those that differ and returns one line for each. A row that
    // is gone (readable false) forgets its fields silently.
    QStringList compare(const QString& key, bool readable,
                        const std::function<DbValue(const QString& field)>& read,
                        const TextOf& text);
    // The message for the lines of compare(); empty when there are none.
    static QString notice(const QStringList& lines);

private:
    struct Write {
        QString key;
        Row row;
        QString field;
        DbValue value;
    };
    QMap<QString, QString> captions_;
    std::vector<Write> writes_;
};

} // namespace vendra::db
