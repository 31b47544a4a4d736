#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace vendra::db {

class WriteWork;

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

    // Runs every statement in the write without ending it; the write's owner commits or
    // rolls back. "COMMIT [WORK]" makes the work so far permanent and goes on in a fresh
    // transaction, as isql does; any other transaction control fails the script. A failing
    // statement throws FbError naming the statement and its line; nothing after it runs.
    static void run(const QString& script, WriteWork& work);
};

} // namespace vendra::db
