#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace vendra::db {

class Transaction;

class ScriptError : public std::runtime_error {
public:
    ScriptError(const QString& text, int line)
        : std::runtime_error(text.toStdString()), text_(text), line_(line) {}
    const QString& text() const { return text_; }
    int line() const { return line_; }

private:
    QString text_;
    int line_;
};

// Runs a script of SQL statements ended by ";". Procedure bodies that contain ";" are
// written between "SET TERM ^ ;" and "SET TERM ; ^" as isql reads them. Comments
// ("--" to the end of a line, "/* */") and quoted texts are respected.
class ScriptRunner {
public:
    struct Item {
        QString sql;
        int line; // 1-based line where the statement starts
    };

    // Splits the script; throws ScriptError for an unterminated text, comment or statement,
    // or a malformed SET TERM.
    static QList<Item> split(const QString& script);
    // Checks that the script can be split without running anything.
    static bool validate(const QString& script, QString* error = nullptr);

    // Runs every statement in the given transaction without committing; the caller
    // commits or rolls back. A failing statement throws FbError; nothing after it runs.
    static void run(const QString& script, Transaction& transaction);
};

} // namespace vendra::db
