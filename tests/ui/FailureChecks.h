#pragma once

#include <QDir>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace vendra::test {

// What a customer's failure text must not hold: an English sentence (two Latin words in a
// row), a temporary path, or a number that stands for nothing the customer knows (an error
// code). A number is allowed as a line or field number, as megabytes or seconds, as a date
// (dd.mm.yyyy), and inside the «» of a value quoted from a package. Returns what is wrong; empty
// when nothing.
inline QStringList CustomerTextFaults(const QString& shown) {
    QStringList faults;
    static const QRegularExpression english(QStringLiteral("[A-Za-z]{2,}[ ,:]+[A-Za-z]{2,}"));
    if (const auto m = english.match(shown); m.hasMatch())
        faults << QStringLiteral("English: ") + m.captured();
    for (const QString& path : {QDir::tempPath(), QStringLiteral("/tmp"), QStringLiteral("vendra-"),
                                QStringLiteral("DATA/")})
        if (shown.contains(path))
            faults << QStringLiteral("path: ") + path;
    QString unquoted = shown;
    static const QRegularExpression quotedValue(QString::fromUtf8("«[^»]*»"));
    unquoted.replace(quotedValue, QStringLiteral("«»"));
    static const QRegularExpression date(QStringLiteral("\\d\\d\\.\\d\\d\\.\\d{4}"));
    unquoted.replace(date, QStringLiteral("(date)"));
    static const QRegularExpression number(QStringLiteral("\\d+"));
    static const QRegularExpression before(QString::fromUtf8("(строка|поле|ещё|допустимых) $"));
    static const QRegularExpression after(QString::fromUtf8("^ (МБ|с)([^А-Яа-яA-Za-z]|$)"));
    for (auto it = number.globalMatch(unquoted); it.hasNext();) {
        const auto m = it.next();
        const QString left = unquoted.left(m.capturedStart()).right(12);
        const QString right = unquoted.mid(m.capturedEnd(), 4);
        if (!before.match(left).hasMatch() && !after.match(right).hasMatch())
            faults << QStringLiteral("number: ") + m.captured();
    }
    return faults;
}

} // namespace vendra::test
