#pragma once

#include "DbValue.h"
#include "FieldKind.h"
#include "Transaction.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace vendra::db {

// A prepared SQL statement on one transaction: prepare once, bind, execute many times.
// Parameters are "?" or named ("?ID_PRODUCT", ":FLAG_ACTION"); a name may stand several
// times and is bound once. Text values are sent as WIN1251 text and converted by the server.
class Statement : private ConnectionDependent, private TransactionUser {
public:
    explicit Statement(Transaction& transaction);
    Statement(Transaction& transaction, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void prepare(const QString& sql);
    bool isPrepared() const;
    const QString& sql() const;
    void unprepare();

    int paramCount() const;
    // Names of the named parameters, upper case, in order of first appearance.
    QStringList paramNames() const;
    int paramIndex(const QString& name) const; // -1 when unknown
    void setParam(int index, const DbValue& value);
    void setParam(const QString& name, const DbValue& value);
    void setParams(const std::vector<DbValue>& values);
    void clearParams();
    // A text (or a BlobText) bound to a parameter the statement declares a blob is written
    // into the blob in pieces of this many characters.
    static constexpr qsizetype BlobPiece = 32768;

    // Runs the statement. A select opens its cursor (read rows with fetch()); any other
    // statement runs to its end, and a procedure's output (EXECUTE PROCEDURE ... RETURNING)
    // is available as the current row. Starts the transaction when it is not active.
    void execute();
    bool fetch();
    void close();
    bool isOpen() const;

    int columnCount() const;
    // The column's alias (its name in the select list), upper case.
    QString columnName(int index) const;
    int columnIndex(const QString& name) const; // -1 when unknown
    FieldKind columnKind(int index) const;
    // The declared length in characters of a text column (the connection's character set
    // is single-byte); 0 for other columns.
    int columnLength(int index) const;
    DbValue value(int index) const;
    DbValue value(const QString& name) const;

    // The access plan the optimizer chose.
    QString plan() const;
    // Rows inserted, updated or deleted by the last execute.
    std::int64_t affectedRows() const;

    Transaction& transaction() const;

private:
    void connectionClosing() override;
    void transactionEnding() override;
    void ensurePrepared();

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace vendra::db
