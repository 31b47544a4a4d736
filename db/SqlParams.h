#pragma once

#include <QString>
#include <QStringList>

namespace vendra::db {

// A statement text with its named parameters ("?NAME", ":NAME") turned into plain "?".
// names holds one entry per "?" in order: the upper-case name, or empty for a plain "?".
// Quoted texts, quoted identifiers and comments are left alone.
struct ParsedSql {
    QString sql;
    QStringList names;
};

ParsedSql parseSqlParams(const QString& sql);

} // namespace vendra::db
