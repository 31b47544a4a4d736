/*
 * Rewrites a statement in one pass, copying quoted texts and comments unchanged and putting a
 * plain mark in place of each named parameter, while the names are collected in the same order.
 */
#include "SqlParams.h"

namespace vendra::db {

namespace {
bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}
} // namespace

ParsedSql parseSqlParams(const QString& sql) {
    ParsedSql out;
    out.sql.reserve(sql.size());
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            // A doubled quote needs no special case: 'it''s' is read as two quoted runs side by
            // side and copied whole. Without a closing quote the rest of the text is copied.
            const qsizetype end = sql.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? n : end + 1;
            out.sql += QStringView(sql).mid(i, stop - i);
            i = stop;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            const qsizetype end = sql.indexOf(u'\n', i);
            const qsizetype stop = end < 0 ? n : end;
            out.sql += QStringView(sql).mid(i, stop - i);
            i = stop;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            out.sql += QStringView(sql).mid(i, stop - i);
            i = stop;
        } else if ((c == u'?' || c == u':') && i + 1 < n && isNameChar(sql[i + 1]) &&
                   !sql[i + 1].isDigit()) {
            qsizetype end = i + 1;
            while (end < n && isNameChar(sql[end]))
                ++end;
            // For example, ":price_1" gives the name PRICE_1 and one "?" in the text.
            out.names.append(sql.mid(i + 1, end - i - 1).toUpper());
            out.sql += u'?';
            i = end;
        } else {
            // The empty name keeps the list in step with the marks.
            if (c == u'?')
                out.names.append(QString());
            out.sql += c;
            ++i;
        }
    }
    return out;
}

} // namespace vendra::db
