/*
 * Cuts an UPDATE once into its head, its assignments and its WHERE part; sqlFor then rebuilds it
 * with the assignments that a given set of changed parameters calls for.
 */
#include "ChangedColumnsUpdate.h"

#include "SqlParams.h"

#include <QRegularExpression>
#include <algorithm>

namespace vendra::db {
namespace {

// Splits the assignment list at the commas outside parentheses and quotes.
QStringList splitAssignments(const QString& list) {
    QStringList parts;
    int depth = 0;
    QChar quote;
    qsizetype start = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QChar c = list[i];
        // Inside quotes only the same quote character counts. A doubled one closes and reopens at
        // once, so 'a'',b' stays in one piece.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (c == ',' && depth == 0) {
            parts << list.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    parts << list.mid(start).trimmed();
    return parts;
}

} // namespace

ChangedColumnsUpdate::ChangedColumnsUpdate(const QString& sql) {
    static const QRegularExpression Split(
        QStringLiteral(R"(^(\s*update\s+\S+\s+set\s+)(.*?)(\s+where\s.*)$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = Split.match(sql);
    if (!m.hasMatch()) {
        // Any other shape, an UPDATE without WHERE included, is kept whole; the empty where_ makes
        // sqlFor return it whatever has changed.
        head_ = sql;
        return;
    }
    head_ = m.captured(1);
    where_ = m.captured(3);
    for (const QString& text : splitAssignments(m.captured(2))) {
        QStringList parameters = parseSqlParams(text).names;
        // An assignment left without names counts as a constant.
        parameters.removeAll(QString());
        assignments_.push_back({text, parameters});
    }
}

// With "update T set A = :A, B = :B, C = 1 where ID = :ID" and only B changed, the result sets B
// and C. With nothing changed it is a null string, as constants alone are no reason to update.
QString ChangedColumnsUpdate::sqlFor(const std::function<bool(const QString&)>& changed) const {
    if (where_.isEmpty())
        return head_;
    QStringList kept;
    bool anyChanged = false;
    for (const Assignment& a : assignments_) {
        const bool anyParameterChanged =
            std::any_of(a.parameters.begin(), a.parameters.end(), changed);
        anyChanged = anyChanged || anyParameterChanged;
        if (a.parameters.isEmpty() || anyParameterChanged)
            kept << a.text;
    }
    return anyChanged ? head_ + kept.join(QStringLiteral(", ")) + where_ : QString();
}

} // namespace vendra::db
