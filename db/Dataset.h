#pragma once

// The dataset layer's states. A Dataset is always in exactly one of:
// - closed: no rows, no current row (-1), eof; open() runs the select, reads its first batch
//   of rows and goes to browsing; openAtEnd() does so from the end.
// - browsing: the rows read so far are loaded; the current row is -1 only when there are
//   none. The cursor is open until the last row is fetched or the dataset closes: fetchMore()
//   reads the next batch, fetchAll() the rest; moving past the loaded rows, last() and
//   locate() read on as far as they need. Opened at the end, every row has its place and
//   the cursor reads backwards into the places not read yet, as far as a move, a value or
//   fetchAll() needs. Moving changes the current row; edit() (on a current row) goes to
//   editing; close() goes back to closed.
// - editing: the current row's values live in an edit buffer (with its original for the
//   update statement's OLD_ parameters) and value() and setValue() use it; the current row
//   does not move (moving posts the edit first). post() writes the buffer and goes back to
//   browsing, or stays in editing when the write fails; cancel() drops the buffer; close()
//   drops it and goes to closed.
// Two short states nest inside those and end with the call that began them, also when it
// throws: calculating (the calculated-fields handler runs on one row being read, refreshed
// or posted; value() and setValue() address that row) and recalculating (recalculate()
// runs the handler on each loaded row in place; setValue() changes calculated fields only).
// A dataset may hold at most a number of rows (setHeldRowsLimit): rows that fall out of it as
// others are read keep their places and are read again (by key or by position) when they are
// needed, so that a long list read to its end holds no more than what lies around the rows
// in use.
// The cursor never outlives the read transaction: when the transaction ends under a cursor
// that still has rows, the next read runs the select anew and reads on past the rows
// already loaded.

#include "ChangedColumnsUpdate.h"
#include "DbValue.h"
#include "FieldKind.h"
#include "PackedRow.h"
#include "Statement.h"
#include "WrittenFields.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace vendra::db {

class CatalogueDb;
class Transaction;

struct FieldDef {
    QString name;
    bool calculated = false;
    QString displayFormat; // e.g. "#,###0.00", "#,###0.##", "dd.mm.yyyy"
    QString editFormat;
    FieldKind kind = FieldKind::Currency;
    int displayWidth = 10; // characters
};

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false; // text starting with the value
    int withinRows = 0;      // look no further than this many rows; 0: to the end
};

// A field named once by code that reads it row after row (a calculated-fields handler): a
// dataset finds its index by name once for each field layout it meets, not at every read.
// For one thread.
class FieldName {
public:
    explicit FieldName(const QString& name) : name_(name.toUpper()) {}
    const QString& name() const { return name_; }

private:
    friend class Dataset;
    QString name_;
    mutable quint64 layout_ = 0; // the field layout index_ was found in; 0: none yet
    mutable int index_ = -1;
};

// A buffered dataset over one select: opening reads the first batch of rows, the rest are
// read as they are needed. Rows have the select's columns followed by calculated fields,
// filled by the calculated-fields handler once per row as it is read (and again for a
// refreshed or posted row). Reads through the read transaction; edits are written by the
// update statement in the write transaction and committed at once. Parameters named like a
// field of the master dataset take the master's current row at open.
class Dataset : public QObject, private TransactionUser {
    Q_OBJECT
public:
    Dataset(const QString& name, CatalogueDb& database, QObject* parent = nullptr);
    ~Dataset() override;

    void setSelectSql(const QString& sql);
    const QString& selectSql() const { return selectSql_; }
    // The select in the opposite order with the same parameters, when it has one: a list read
    // to its end reads the rows it let go (setHeldRowsLimit) back through it, from its end.
    // A new select forgets it.
    void setReversedSql(const QString& sql) { reversedSql_ = sql; }
    // Rows let go are read again by their key where the select has one: `field`, an integer
    // column that tells each row from every other (ID_PRODUCT), and `sqlForKeys(n)`, the
    // select's columns of the rows whose key is one of the parameters :KEY_1 .. :KEY_n, in
    // any order. A block read again then costs its own rows, wherever it lies in the list.
    // A new select forgets it.
    using KeyedSql = std::function<QString(int keys)>;
    void setRowKey(const QString& field, KeyedSql sqlForKeys);
    // "... where p.id_product = :OLD_ID_PRODUCT": re-reads the current row.
    void setRefreshSql(const QString& sql) { refreshSql_ = sql; }
    // "update t set a = :A where id = :OLD_ID": writes the current row on post, each
    // assignment only when the field it names was changed since edit().
    void setUpdateSql(const QString& sql) { update_ = ChangedColumnsUpdate(sql); }

    void setParam(const QString& name, const DbValue& value);
    void clearParams() { params_.clear(); }
    // followMoves: reopen whenever the master's current row changes.
    void setMaster(Dataset* master, bool followMoves);
    Dataset* master() const { return master_; }

    // The fields named here come first, in this order (data and calculated alike); the
    // select's other columns follow.
    void setFieldOrder(const QStringList& names) { fieldOrder_ = names; }
    void addCalculatedField(const QString& name, const QString& displayFormat = {});
    void setDisplayFormat(const QString& field, const QString& format);
    void setEditFormat(const QString& field, const QString& format);
    using CalcFieldsHandler = std::function<void(Dataset&)>;
    void setCalcFieldsHandler(CalcFieldsHandler handler) { calcHandler_ = std::move(handler); }
    // Re-runs the handler for every loaded row (a setting it depends on changed); the rows'
    // other fields stay as they were loaded, and are read and written in place. Rows read
    // later are calculated as they arrive.
    void recalculate();

    // At most this many rows are held (0: every row read): the rows farthest from the ones
    // read last fall out, keeping their places, and are read again when they are needed, in
    // blocks: by their keys (setRowKey), else by their position in the select, for a select
    // without FIRST whose order gives the same rows again. A list sorted in memory
    // (sortRows) holds every row.
    void setHeldRowsLimit(int rows) { heldLimit_ = std::max(0, rows); }
    int heldRowsLimit() const { return heldLimit_; }
    // The rows held now, and the rows read from the database since the opening.
    int heldRows() const { return held_; }
    qint64 rowsRead() const { return rowsRead_; }
    // Whether the row is held; a row that has its place but is not held is read by hold()
    // (a row deleted since it was read stays not held, and its values are null).
    bool holds(int row) const;
    void hold(int row);

    // The select gives about this many rows (a search's hits; 0: not known): their places
    // are reserved once at the opening instead of growing as the rows are read, so that a
    // list read to its end does not briefly hold its places twice over. The reserve is not
    // resident before rows come into it.
    void expectRows(int rows) { expectedRows_ = std::max(0, rows); }

    static constexpr int DefaultBatch = 100;
    // How many rows open() and each fetchMore() read.
    void setBatchSize(int rows) { batch_ = std::max(1, rows); }
    int batchSize() const { return batch_; }

    void open();
    // Opens at the end of the select: `total` rows (its count), of which the last batch is
    // read by `reversedSql` (the select in the opposite order, the same parameters) and the
    // last one is current. The rows before them are read from the end as far as they are
    // needed (a move, a value, fetchAll()); canFetchMore() is false, every row has its place.
    // A close or an opening ends it.
    void openAtEnd(const QString& reversedSql, int total);
    void close();
    void reopen();
    bool isOpen() const { return open_; }
    // How many rows before the last ones read are not read yet (openAtEnd); 0 otherwise.
    int unreadRows() const { return unreadBefore_; }
    // Reads from the end until the row is read (openAtEnd); a cursor that gives fewer rows
    // than counted leaves the list shorter (rowsFetched with no rows tells it).
    void readBackTo(int row);

    int fieldCount() const { return static_cast<int>(fields_.size()); }
    const FieldDef& field(int index) const { return fields_.at(index); }
    // -1 when unknown; the name in any case.
    int fieldIndex(const QString& name) const;
    int fieldIndex(const FieldName& name) const;
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }

    // Whether the select has rows not read yet.
    bool canFetchMore() const { return open_ && fetching_ && !atEnd_; }
    // Reads the next batch (or `rows` rows); returns how many were read.
    int fetchMore(int rows = 0);
    // Reads every row left: for what needs the whole result (a whole-list copy).
    void fetchAll();
    // Runs the open dataset's select anew through a cursor of its own and hands each row to
    // `visit` (one value per field, the calculated ones filled), from the first to the last:
    // one row is held at a time, and the loaded rows and the current row stay as they are.
    // For what reads a whole list once, in the list's order (an export).
    using RowVisitor = std::function<void(const std::vector<DbValue>& row)>;
    void forEachRow(const RowVisitor& visit);

    // The rows loaded so far (those fallen out of the held rows included).
    int recordCount() const { return static_cast<int>(rows_.size()); }
    bool isEmpty() const { return rows_.empty(); }
    int recNo() const { return current_; } // -1 when empty
    void moveTo(int row);
    void first() { moveTo(0); }
    void last();
    void next();
    void prior();
    bool eof() const { return eof_; }

    // Moves to the first row whose field equals the value, reading on as far as it needs;
    // false leaves the row unchanged.
    bool locate(const QString& field, const DbValue& value, LocateOptions options = {});

    DbValue value(const QString& field) const;
    DbValue value(const FieldName& field) const;
    DbValue value(int row, int field) const;
    QString displayText(int row, int field) const;
    // For the calculated-fields handler: sets a field of the row being calculated.
    void setValue(const QString& field, const DbValue& value);
    void setValue(const FieldName& field, const DbValue& value);

    void refreshCurrent();
    // Editing: edit() starts, setValue() changes the current row's buffer, post() writes
    // the changed fields through the update statement (nothing when none changed), commits,
    // and re-reads the row (what others wrote meanwhile); cancel() drops the changes.
    void edit();
    void post();
    void cancel();
    bool isEditing() const { return editing_; }

    // Remembers what post() writes to the field of a row, so that a later re-read of the row
    // (refreshCurrent, tellOverwrittenWrites) tells the user once when another seat has
    // written the field since (WrittenFields). For a dataset with a refresh statement whose
    // select keeps its columns.
    void watchWrites(const QString& field, const QString& caption);
    // Re-reads the rows with remembered writes and tells the fields that another seat wrote
    // since; returns whether there were any (the rows as loaded are left as they are).
    bool tellOverwrittenWrites();

    // Reads every row, then sorts them by fields (ascending or not), keeping the current
    // record, in the order the database's ORDER BY gives (see SortKey): for small lists.
    void sortRows(const std::vector<std::pair<int, bool>>& order);

signals:
    void afterOpen(vendra::db::Dataset& dataset);
    void beforeScroll(vendra::db::Dataset& dataset);
    void afterScroll(vendra::db::Dataset& dataset);
    void afterClose(vendra::db::Dataset& dataset);
    void afterPost(vendra::db::Dataset& dataset);
    // Rows first .. first + count - 1 were read after the opening.
    void rowsFetched(vendra::db::Dataset& dataset, int first, int count);

private:
    using Row = std::vector<DbValue>;
    void transactionEnding() override;
    // Reads up to `wanted` rows from the cursor (running the select anew after its
    // transaction ended); returns how many.
    int readRows(int wanted);
    void resumeCursor();
    // The cursor that reads on: the select's, or at the end the reversed one's.
    Statement& cursor() const { return atEnd_ ? *reversed_ : *select_; }
    // Runs the cursor and reads its first batch: from the start, or from the end into
    // `places` places (openAtEnd); then the dataset is open.
    void openWith(Statement& rows, int places);
    // A cursor at the end that gave fewer rows than counted: the places left go.
    void dropUnreadRows();
    // Field-named parameters come from newRow, "OLD_" ones from oldRow; the rest from
    // setParam() or the master's current row.
    void bindParams(Statement& statement, const Row* newRow, const Row* oldRow) const;
    // Whether the edit changed the field a parameter names (empty text and null alike).
    bool changedByEdit(const QString& parameter) const;
    void readRow(const Statement& statement, Row& row) const;
    // Puts a row into its place, counting the rows held.
    void place(int row, PackedRow packed);
    // Lets the rows farthest from `centre` fall out down to the limit.
    void dropFarFrom(int centre);
    // Reads again a block of the places around `row` that are not held: by their keys, else
    // by position.
    void rereadAround(int row);
    // Reads again by their keys the places in [from, to) that are not held; false when one
    // of them has no key known.
    bool rereadByKey(int from, int to);
    // Runs the refresh statement for the row and puts its columns into the row's data fields
    // of the same names; false when the row is gone.
    bool reread(Row& row) const;
    // The values of the fields the refresh statement's OLD_ parameters name.
    QString rowKey(const Row& row) const;
    // WrittenFields::compare for a row read anew (or gone: readable false).
    QStringList compareWritten(const Row& row, bool readable);
    void calculate(Row& row);
    // The value and the setting of the field with index f (-1: the dataset has no such field).
    DbValue valueOf(int f, const QString& name) const;
    void setValueOf(int f, const QString& name, const DbValue& value);
    void applyFormats();
    void buildFields(const Statement& statement);

    CatalogueDb& database_;
    Transaction& read_;
    QString selectSql_, refreshSql_;
    ChangedColumnsUpdate update_;
    std::unique_ptr<Statement> select_;
    std::unique_ptr<Statement> reversed_; // openAtEnd's
    bool atEnd_ = false;                  // opened at the end: rows read backwards
    int unreadBefore_ = 0;                // rows 0 .. unreadBefore_ - 1 not read yet
    std::vector<std::pair<QString, DbValue>> params_;
    Dataset* master_ = nullptr;
    QMetaObject::Connection masterLink_;
    std::vector<FieldDef> fields_;
    std::vector<FieldDef> calculatedFields_;
    std::vector<int> columnOfField_; // select column of each field; -1 for calculated ones
    QHash<QString, int> fieldByName_;
    quint64 layout_ = 0; // this field layout's number, unique in the run; 0 before the first
    QStringList fieldOrder_;
    std::map<QString, std::pair<QString, QString>> formats_; // display and edit mask by field
    CalcFieldsHandler calcHandler_;
    std::vector<PackedRow> rows_; // an empty one: a place whose row is not held
    int expectedRows_ = 0;
    QString reversedSql_;
    int heldLimit_ = 0;
    int held_ = 0;
    int heldFrom_ = 0, heldTo_ = 0; // every held row lies in [heldFrom_, heldTo_)
    bool holdAll_ = false;          // sorted in memory: every row stays
    qint64 rowsRead_ = 0;
    QString keyField_;
    KeyedSql keyedSql_;
    std::vector<std::int64_t> keys_;   // each place's key once its row was read; NoKey: none
    std::unique_ptr<Statement> byKey_; // reads rows again by their keys
    std::unique_ptr<Statement> again_; // reads rows let go again, left open where it stopped
    int againNext_ = -1;               // the place of its next row; -1: none
    bool againDown_ = false;           // it reads toward the start
    Row work_;                         // the row being calculated or edited, unpacked
    int current_ = -1;
    bool calculating_ = false;
    int recalculating_ = -1; // the loaded row that recalculate() is calculating in place
    bool eof_ = true;
    bool open_ = false;
    bool fetching_ = false;   // the cursor has rows not read yet
    bool readWhole_ = false;  // the select's cursor gave its last row
    bool cursorLost_ = false; // its transaction ended before they were read
    int batch_ = DefaultBatch;
    bool editing_ = false;
    Row editBackup_;
    WrittenFields written_;
};

} // namespace vendra::db
