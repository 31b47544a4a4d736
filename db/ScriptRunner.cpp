/*
 * Cuts a script into statements and runs them one after another inside a write that the caller
 * owns. A single pass over the text tracks the line number and the current terminator, and takes
 * quoted texts and comments as units, so that a terminator inside them does not end a statement.
 * Running splits the whole script before it executes anything, so a script that cannot be split
 * changes nothing in the database; validation is that same split with its error turned into a
 * message.
 */
#include "ScriptRunner.h"

#include "CatalogueDb.h"
#include "FbError.h"
#include "FbStatus.h"
#include "Transaction.h"
#include "Win1251.h"

#include <QRegularExpression>

namespace vendra::db {

using detail::call;
using detail::FbStatus;

namespace {

// "SET TERM <new> <current>" at the start of a statement (isql's way of changing the terminator).
const QRegularExpression& setTermPattern() {
    static const QRegularExpression re(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

class Splitter {
public:
    explicit Splitter(const QString& script) : s_(script) {}

    QList<ScriptRunner::Item> run() {
        QList<ScriptRunner::Item> items;
        QString current;
        int startLine = 0;
        while (i_ < s_.size()) {
            const QChar c = s_[i_];
            // The start line moves along while nothing but blanks and comments has been read, so
            // an error points at the statement's first real character and not at a comment above
            // it.
            if (current.trimmed().isEmpty() && !c.isSpace() && !startsComment())
                startLine = line_;
            if (c == u'\'' || c == u'"') {
                current += quoted(c);
            } else if (startsComment()) {
                comment();
                // A blank takes the comment's place, so that two words with just a comment between
                // them do not run together.
                current += u' ';
            } else if (QStringView(s_).mid(i_).startsWith(term_)) {
                i_ += term_.size();
                finish(current.trimmed(), startLine, items);
                current.clear();
            } else {
                if (c == u'\n')
                    ++line_;
                current += c;
                ++i_;
            }
        }
        if (!current.trimmed().isEmpty())
            throw ScriptError(
                QStringLiteral("The last statement is not ended by \"%1\".").arg(term_), startLine);
        return items;
    }

private:
    bool startsComment() const {
        if (i_ + 1 >= s_.size())
            return false;
        return (s_[i_] == u'-' && s_[i_ + 1] == u'-') || (s_[i_] == u'/' && s_[i_ + 1] == u'*');
    }

    QString quoted(QChar quote) {
        const int startLine = line_;
        QString out(quote);
        ++i_;
        while (i_ < s_.size()) {
            const QChar c = s_[i_++];
            out += c;
            if (c == u'\n')
                ++line_;
            if (c == quote) {
                if (i_ < s_.size() && s_[i_] == quote) { // doubled quote inside the text
                    out += s_[i_++];
                    continue;
                }
                return out;
            }
        }
        throw ScriptError(QStringLiteral("A quoted text is not closed."), startLine);
    }

    void comment() {
        const int startLine = line_;
        const bool block = s_[i_ + 1] == u'*';
        const QString end = block ? QStringLiteral("*/") : QStringLiteral("\n");
        // The search begins after the two opening characters, so a slash right behind the opening
        // star does not close the block. A line comment stops before its newline, which the main
        // loop then counts; on the last line it reaches to the end of the script.
        const qsizetype stop = s_.indexOf(end, i_ + 2);
        if (stop < 0 && block)
            throw ScriptError(QStringLiteral("A comment is not closed."), startLine);
        const qsizetype next = stop < 0 ? s_.size() : (block ? stop + 2 : stop);
        line_ += static_cast<int>(QStringView(s_).mid(i_, next - i_).count(u'\n'));
        i_ = next;
    }

    void finish(const QString& sql, int startLine, QList<ScriptRunner::Item>& items) {
        if (sql.isEmpty())
            return;
        // The terminator that ended the statement is already cut off: with ";" in force, "SET TERM
        // ^ ;" arrives as "SET TERM ^" and makes "^" the terminator from the next character on. It
        // does not become an item, so it is not sent to the server.
        const auto match = setTermPattern().match(sql);
        if (match.hasMatch()) {
            term_ = match.captured(1);
            return;
        }
        if (sql.startsWith(QLatin1String("SET TERM"), Qt::CaseInsensitive))
            throw ScriptError(QStringLiteral("Malformed SET TERM."), startLine);
        items.append({sql, startLine});
    }

    // A reference: the script must outlive the Splitter.
    const QString& s_;
    qsizetype i_ = 0;
    int line_ = 1;
    QString term_ = QStringLiteral(";");
};

} // namespace

QList<ScriptRunner::Item> ScriptRunner::split(const QString& script) {
    return Splitter(script).run();
}

bool ScriptRunner::validate(const QString& script, QString* error) {
    try {
        split(script);
        return true;
    } catch (const ScriptError& e) {
        if (error)
            *error = QStringLiteral("Line %1: %2").arg(e.line()).arg(e.text());
        return false;
    }
}

namespace {

const QRegularExpression CommitStatement(QStringLiteral("^COMMIT(\\s+WORK)?(\\s+RETAINING)?$"),
                                         QRegularExpression::CaseInsensitiveOption);
const QRegularExpression
    OtherTransactionControl(QStringLiteral("^(ROLLBACK|SET\\s+TRANSACTION)\\b"),
                            QRegularExpression::CaseInsensitiveOption);

} // namespace

void ScriptRunner::run(const QString& script, WriteWork& work) {
    const QList<Item> items = split(script);
    for (const Item& item : items) {
        // The collapsed blanks serve the matching alone; the server gets item.sql with its line
        // breaks.
        const QString statement = item.sql.simplified();
        try {
            if (CommitStatement.match(statement).hasMatch()) {
                work.commitSoFar();
                continue;
            }
            // Thrown inside the try, so this refusal also gets its statement and line in the
            // handler below.
            if (OtherTransactionControl.match(statement).hasMatch())
                throw FbError(QStringLiteral("Only COMMIT may end the transaction of a script."));
            Transaction& transaction = work.transaction();
            FbStatus status;
            call([&] {
                transaction.connection().handle()->execute(&status, transaction.handle(), 0,
                                                           toWin1251(item.sql).constData(), 3,
                                                           nullptr, nullptr, nullptr, nullptr);
            });
        } catch (const FbError& e) {
            // The codes go along with the longer text, so a caller can still tell a conflict or a
            // lost connection from other failures.
            throw FbError(e.codes(), QStringLiteral("%1\nStatement at line %2:\n%3")
                                         .arg(e.text())
                                         .arg(item.line)
                                         .arg(item.sql));
        }
    }
}

} // namespace vendra::db
