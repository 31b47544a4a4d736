/*
 * Runs a select and offers its rows as a list with a current row, while holding the values of only
 * some of them. openWith() binds the parameters, lays out the fields and reads the first batch;
 * readRows() brings further rows on demand. A place in rows_ can stand without values, as an empty
 * PackedRow, because the row was not read yet or was let go by dropFarFrom(); hold() and value()
 * then read it. edit() copies the current row into work_, setValue() changes the copy, and post()
 * writes it to the database and packs it back into rows_.
 */
#include "Dataset.h"

#include <atomic>

#include "CatalogueDb.h"
#include "DisplayFormat.h"
#include "FbError.h"
#include "SqlParams.h"
#include "Transaction.h"
#include "common/UserMessages.h"

#include <QScopeGuard>
#include <algorithm>
#include <climits>
#include <limits>

namespace vendra::db {

namespace {

// A place whose key is not known.
constexpr std::int64_t NoKey = std::numeric_limits<std::int64_t>::min();
// The keys a statement that reads rows again by key takes at once.
constexpr int KeysAtOnce = 50;

} // namespace

Dataset::Dataset(const QString& name, CatalogueDb& database, QObject* parent)
    : QObject(parent), database_(database), read_(database.readTransaction()) {
    setObjectName(name);
    read_.addUser(this);
}

Dataset::~Dataset() {
    read_.removeUser(this);
}

void Dataset::transactionEnding() {
    // The statement closes its cursor itself; the rows it still had are read anew later.
    if (fetching_)
        cursorLost_ = true;
    // No row has the number -1, so the next rereadAround() cannot take the closed cursor for one
    // that reads on.
    againNext_ = -1; // the re-reading cursor closes with it
}

// All that was derived from the old text goes with it, the row key included, so setRowKey() has to
// be called after this and not before. The same text again changes nothing and leaves the dataset
// open.
void Dataset::setSelectSql(const QString& sql) {
    if (sql == selectSql_)
        return;
    close();
    selectSql_ = sql;
    reversedSql_.clear();
    keyField_.clear();
    keyedSql_ = nullptr;
    byKey_.reset();
    select_.reset();
}

void Dataset::setRowKey(const QString& field, KeyedSql sqlForKeys) {
    keyField_ = field.toUpper();
    keyedSql_ = std::move(sqlForKeys);
    byKey_.reset();
}

// The name is folded to upper case because bindParams() compares it exactly. The value takes hold
// when a statement is next bound; rows already read do not change.
void Dataset::setParam(const QString& name, const DbValue& value) {
    const QString key = name.toUpper();
    for (auto& [n, v] : params_) {
        if (n == key) {
            v = value;
            return;
        }
    }
    params_.emplace_back(key, value);
}

// The old link is cut first, so that the dataset does not go on following a former master. Without
// followMoves the master still supplies parameter values in bindParams(), but its moves reopen
// nothing.
void Dataset::setMaster(Dataset* master, bool followMoves) {
    disconnect(masterLink_);
    master_ = master;
    if (master && followMoves)
        masterLink_ = connect(master, &Dataset::afterScroll, this, [this] { reopen(); });
}

// A field gets its place in the layout only in buildFields(), hence the reopening, which also
// takes an open dataset back to its first row.
void Dataset::addCalculatedField(const QString& name, const QString& displayFormat) {
    calculatedFields_.push_back({name.toUpper(), true, displayFormat, {}});
    if (open_)
        reopen();
}

void Dataset::setDisplayFormat(const QString& field, const QString& format) {
    formats_[field.toUpper()].first = format;
    applyFormats();
}

void Dataset::setEditFormat(const QString& field, const QString& format) {
    formats_[field.toUpper()].second = format;
    applyFormats();
}

// The formats are kept by name apart from the fields, because buildFields() replaces fields_ at
// each opening and calls this to put them back.
void Dataset::applyFormats() {
    for (auto* list : {&fields_, &calculatedFields_}) {
        for (FieldDef& f : *list) {
            const auto it = formats_.find(f.name);
            if (it != formats_.end()) {
                f.displayFormat = it->second.first;
                f.editFormat = it->second.second;
            }
        }
    }
}

int Dataset::fieldIndex(const QString& name) const {
    // Callers mostly name fields in upper case already: try that before folding the case.
    auto it = fieldByName_.constFind(name);
    if (it == fieldByName_.cend())
        it = fieldByName_.constFind(name.toUpper());
    return it == fieldByName_.cend() ? -1 : it.value();
}

// The index is looked up once per layout and kept in the name itself. Layout numbers are not
// shared between datasets, so a name used on two of them is looked up again at each change. Layout
// 0 means no fields were built yet, and nothing is taken from the cache then.
int Dataset::fieldIndex(const FieldName& name) const {
    if (name.layout_ != layout_ || layout_ == 0) {
        name.index_ = fieldIndex(name.name_);
        name.layout_ = layout_;
    }
    return name.index_;
}

namespace {

// Empty texts are written as null.
DbValue asWritten(DbValue v) {
    if (v.holds<QString>() && std::get<QString>(v.storage()).isEmpty())
        return DbValue();
    return v;
}

} // namespace

// Each parameter takes the first source that has it: the row given, the dataset's own parameters,
// the master's current row, else null. In an update, "RATE" takes the field RATE of newRow and
// "OLD_RATE" the same field of oldRow. On opening both rows are null, so the values come from the
// other sources, looked up under the full name.
void Dataset::bindParams(Statement& statement, const Row* newRow, const Row* oldRow) const {
    for (const QString& name : statement.paramNames()) {
        const bool old = name.startsWith(QLatin1String("OLD_"));
        const Row* source = old ? oldRow : newRow;
        const int index = fieldIndex(old ? name.mid(4) : name);
        if (source && index >= 0) {
            statement.setParam(name, asWritten((*source)[index]));
            continue;
        }
        const auto own = std::find_if(params_.begin(), params_.end(),
                                      [&](const auto& p) { return p.first == name; });
        if (own != params_.end())
            statement.setParam(name, own->second);
        else if (master_ && master_->hasField(name) && master_->recNo() >= 0)
            statement.setParam(name, master_->value(name));
        else
            statement.setParam(name, DbValue());
    }
}

// Fields named in fieldOrder_ come first, then the remaining columns, then the remaining
// calculated fields. With columns ID, NAME, RATE and the order NAME, TOTAL, where TOTAL is
// calculated, the fields are NAME, TOTAL, ID, RATE and columnOfField_ is 1, -1, 0, 2.
void Dataset::buildFields(const Statement& statement) {
    std::vector<FieldDef> fields;
    std::vector<int> columns;
    auto has = [&](const QString& name) {
        return std::any_of(fields.begin(), fields.end(),
                           [&](const FieldDef& f) { return f.name == name; });
    };
    auto addColumn = [&](int c) {
        const QString name = statement.columnName(c);
        if (has(name))
            return; // a column named twice keeps its first place
        const FieldKind kind = statement.columnKind(c);
        fields.push_back(FieldDef{
            name, false, {}, {}, kind, defaultDisplayWidth(kind, statement.columnLength(c))});
        columns.push_back(c);
    };
    auto addCalculated = [&](const QString& name) {
        for (const FieldDef& f : calculatedFields_) {
            if (f.name == name && !has(name)) {
                fields.push_back(f);
                columns.push_back(-1);
            }
        }
    };
    for (const QString& wanted : fieldOrder_) {
        const int c = statement.columnIndex(wanted);
        if (c >= 0)
            addColumn(c);
        else
            addCalculated(wanted.toUpper());
    }
    for (int c = 0; c < statement.columnCount(); ++c)
        addColumn(c);
    for (const FieldDef& f : calculatedFields_)
        addCalculated(f.name);
    fields_ = std::move(fields);
    columnOfField_ = std::move(columns);
    fieldByName_.clear();
    // One counter serves all datasets, so a number stands for one layout of one dataset. It counts
    // from 1, which leaves 0 for a dataset that has none.
    static std::atomic<quint64> layouts{0};
    layout_ = ++layouts;
    for (size_t i = 0; i < fields_.size(); ++i)
        fieldByName_.insert(fields_[i].name, static_cast<int>(i));
    applyFormats();
}

// Calculated fields have the column -1 and stay null until calculate() fills them. Columns are
// taken by position, so each statement read through here, the one by key included, has to give its
// columns in the order of the select that built the layout.
void Dataset::readRow(const Statement& statement, Row& row) const {
    row.assign(fields_.size(), DbValue());
    for (size_t f = 0; f < columnOfField_.size(); ++f)
        if (columnOfField_[f] >= 0)
            row[f] = statement.value(columnOfField_[f]);
}

void Dataset::calculate(Row& row) {
    if (!calcHandler_ || calculatedFields_.empty())
        return;
    // The handler reads and writes the row through value()/setValue() while it is the work row.
    std::swap(work_, row);
    calculating_ = true;
    // Undone by a guard, so that a handler that throws still gives work_ back to an edit that may
    // be open in it.
    const auto restore = qScopeGuard([&] {
        calculating_ = false;
        std::swap(work_, row);
    });
    calcHandler_(*this);
}

void Dataset::open() {
    if (open_)
        return;
    // The prepared statement outlives close(), so that reopening only binds and runs it;
    // setSelectSql() is what discards it.
    if (!select_) {
        select_ = std::make_unique<Statement>(read_);
        select_->prepare(selectSql_);
    }
    openWith(*select_, 0);
}

// All total places are made at once and filled from the bottom up. With a total of 1000 and a
// batch of 100, rows 999 down to 900 are read first and unreadBefore_ stands at 900. The reversed
// select has to give the same rows in exactly the opposite order, since a row's place is counted
// from the end.
void Dataset::openAtEnd(const QString& reversedSql, int total) {
    close();
    if (total <= 0) {
        open();
        return;
    }
    reversed_ = std::make_unique<Statement>(read_);
    reversed_->prepare(reversedSql);
    reversedSql_ = reversedSql;
    openWith(*reversed_, total);
}

void Dataset::openWith(Statement& rows, int places) {
    bindParams(rows, nullptr, nullptr);
    rows.execute();
    buildFields(rows);
    rows_.clear();
    const auto reserved = static_cast<size_t>(std::max(places, expectedRows_));
    rows_.reserve(reserved);
    rows_.resize(static_cast<size_t>(places));
    keys_.reserve(reserved);
    held_ = heldFrom_ = heldTo_ = 0;
    holdAll_ = false;
    rowsRead_ = 0;
    keys_.assign(static_cast<size_t>(places), NoKey);
    again_.reset();
    unreadBefore_ = places;
    atEnd_ = places > 0;
    fetching_ = true;
    readWhole_ = false;
    cursorLost_ = false;
    try {
        // When the first batch fails the places are taken back. open_ is still false at this
        // point, so the dataset stays closed and a later open() starts afresh.
        readRows(batch_);
    } catch (...) {
        rows_.clear();
        held_ = heldFrom_ = heldTo_ = 0;
        atEnd_ = false;
        unreadBefore_ = 0;
        throw;
    }
    // Has to come before the current row is chosen: should the reversed select have ended early,
    // the last row's number falls with the places removed.
    dropUnreadRows();
    open_ = true;
    current_ = rows_.empty() ? -1 : (atEnd_ ? recordCount() - 1 : 0);
    eof_ = rows_.empty();
    emit afterOpen(*this);
    emit afterScroll(*this);
}

// Reads on towards the top until the row has its values. With unreadBefore_ at 900, row 650 and a
// batch of 100, it asks for 250 rows, after which unreadBefore_ is 650. If the cursor ends early
// the places above are removed and all row numbers shift, so callers check the row against
// recordCount() again.
void Dataset::readBackTo(int row) {
    while (atEnd_ && fetching_ && row < unreadBefore_ && row >= 0) {
        const int unread = unreadBefore_;
        try {
            readRows(std::max(batch_, unreadBefore_ - row));
        } catch (...) {
            dropUnreadRows();
            throw;
        }
        if (!fetching_ && unreadBefore_ > 0) {
            dropUnreadRows();
            emit rowsFetched(*this, 0, 0); // the rows moved: the views read them anew
        }
        if (unreadBefore_ == unread)
            break;
    }
}

// Removes the places at the top for which no row came. With 20 places and only 17 rows, the first
// 3 go and old row 5 becomes row 2; the held range and the current row move along. While the
// cursor can still give rows nothing is removed.
void Dataset::dropUnreadRows() {
    if (fetching_ || unreadBefore_ == 0)
        return;
    rows_.erase(rows_.begin(), rows_.begin() + unreadBefore_);
    keys_.erase(keys_.begin(), keys_.begin() + std::min<size_t>(keys_.size(), unreadBefore_));
    heldFrom_ = std::max(0, heldFrom_ - unreadBefore_);
    heldTo_ = std::max(0, heldTo_ - unreadBefore_);
    if (current_ >= 0)
        current_ = std::max(0, current_ - unreadBefore_);
    unreadBefore_ = 0;
}

// The select runs from its start again with the parameters it was bound with, and as many rows are
// skipped as were read before: of 1000 places with 900 unread, 100. If it ends during the
// skipping, there is nothing more to read.
void Dataset::resumeCursor() {
    cursorLost_ = false;
    Statement& rows = cursor();
    rows.execute();
    const size_t read = rows_.size() - static_cast<size_t>(unreadBefore_);
    for (size_t skipped = 0; skipped < read; ++skipped) {
        if (!rows.fetch()) {
            fetching_ = false;
            return;
        }
    }
}

// Reads up to wanted rows and returns how many came. Opened normally, each row gets a new place at
// the end; opened at the end, each fills the place just above the last one filled.
int Dataset::readRows(int wanted) {
    if (!fetching_)
        return 0;
    int read = 0;
    try {
        if (cursorLost_)
            resumeCursor();
        Statement& rows = cursor();
        Row row;
        while (fetching_ && read < wanted) {
            if (!rows.fetch()) {
                fetching_ = false;
                // Set only when the cursor itself ran out. rereadAround() needs it to know that
                // recordCount() is the full count, from which it can count back.
                readWhole_ = true;
                break;
            }
            readRow(rows, row);
            calculate(row);
            ++read;
            ++rowsRead_;
            if (!atEnd_) {
                // The place is added empty first, because place() counts a row as held only when
                // it fills an empty one.
                rows_.emplace_back();
                place(recordCount() - 1, PackedRow(row));
                dropFarFrom(recordCount() - 1);
                continue;
            }
            place(--unreadBefore_, PackedRow(row));
            dropFarFrom(unreadBefore_);
            // The top place is filled, so the reading ends here without asking for another row.
            if (unreadBefore_ == 0) {
                fetching_ = false;
                rows.close();
            }
        }
    } catch (...) {
        // A cursor that failed gives no more rows; the rows read stay.
        fetching_ = false;
        cursorLost_ = false;
        cursor().close();
        throw;
    }
    return read;
}

int Dataset::fetchMore(int rows) {
    if (!canFetchMore())
        return 0;
    const int first = recordCount();
    // Announced by a guard, so that rows read before a failure are still made known to the views
    // along with the error.
    const auto announce = qScopeGuard([&] {
        if (recordCount() > first)
            emit rowsFetched(*this, first, recordCount() - first);
    });
    return readRows(rows > 0 ? rows : batch_);
}

void Dataset::fetchAll() {
    readBackTo(0);
    while (canFetchMore())
        fetchMore(std::max(batch_, 1000));
}

// Runs through a statement of its own and stores nothing in rows_, so the current row and the
// dataset's cursor stay where they are. The same Row is filled again for each step, so the visitor
// has to copy what it wants to keep.
void Dataset::forEachRow(const RowVisitor& visit) {
    if (!open_)
        throw FbError(QStringLiteral("%1 is not open.").arg(objectName()));
    // The same statement gives the same columns: the field layout of the opening applies.
    Statement cursor(read_, selectSql_);
    bindParams(cursor, nullptr, nullptr);
    cursor.execute();
    Row row;
    while (cursor.fetch()) {
        readRow(cursor, row);
        calculate(row);
        visit(row);
    }
    cursor.close();
}

bool Dataset::holds(int row) const {
    return row >= 0 && row < recordCount() && !rows_[row].empty();
}

// A row without values was either never read, above unreadBefore_, or read and let go. It may
// still be empty afterwards if it was deleted meanwhile, so callers ask holds() once more.
void Dataset::hold(int row) {
    if (row < 0 || row >= recordCount() || holds(row))
        return;
    if (row < unreadBefore_)
        readBackTo(row);
    else
        rereadAround(row);
}

// held_ counts the rows with values, and heldFrom_ to heldTo_ (exclusive) spans them, gaps
// included: with 40 to 60 held, filling row 80 makes it 40 to 81. The row's key stays in keys_
// when its values are let go, which is how rereadByKey() finds it later.
void Dataset::place(int row, PackedRow packed) {
    if (rows_[row].empty() && !packed.empty()) {
        if (held_ == 0)
            heldFrom_ = heldTo_ = row;
        ++held_;
        heldFrom_ = std::min(heldFrom_, row);
        heldTo_ = std::max(heldTo_, row + 1);
        if (const int key = keyField_.isEmpty() ? -1 : fieldIndex(keyField_); key >= 0) {
            // readRows() lengthens rows_ alone, so the keys catch up here, with NoKey for places
            // not known.
            if (keys_.size() < rows_.size())
                keys_.resize(rows_.size(), NoKey);
            keys_[row] = packed.value(key).toInt64();
        }
    }
    rows_[row] = std::move(packed);
}

// Keeps a window of heldLimit_ places around the centre. With a limit of 1000 and centre 5000,
// rows 4500 to 5499 stay; with centre 200 the window starts at 0 and ends before 1000.
void Dataset::dropFarFrom(int centre) {
    if (heldLimit_ <= 0 || holdAll_ || held_ <= heldLimit_)
        return;
    const int keepFrom = std::max(0, centre - heldLimit_ / 2);
    const int keepTo = keepFrom + heldLimit_;
    auto release = [this](int from, int to) {
        for (int r = from; r < to; ++r) {
            // The row being edited keeps its values wherever it lies. For the same reason the held
            // range is not narrowed below during an edit, as that row may stand outside the
            // window.
            if (!rows_[r].empty() && !(editing_ && r == current_)) {
                rows_[r] = PackedRow();
                --held_;
            }
        }
    };
    release(heldFrom_, std::min(heldTo_, keepFrom));
    release(std::max(heldFrom_, keepTo), heldTo_);
    if (!editing_) {
        heldFrom_ = std::max(heldFrom_, keepFrom);
        heldTo_ = std::max(heldFrom_, std::min(heldTo_, keepTo));
    }
}

// Reads a block, not one row, so that scrolling does not run a statement per row. With a batch of
// 100 and a limit of 1000 the block is 250: going back to row 4000 reads 3751 to 4000, going on to
// it reads 4000 to 4249.
void Dataset::rereadAround(int row) {
    // A block in the direction of the move: back from a row before the held ones, else on.
    const int block = std::max(batch_, heldLimit_ / 4);
    const int total = recordCount();
    const bool back = held_ > 0 && row < heldFrom_;
    const int from = back ? std::max(unreadBefore_, row + 1 - block) : row;
    const int to = back ? row + 1 : std::min(total, row + block);
    // A walk on from where the last block stopped reads on with its cursor; elsewhere by key.
    const bool down = back && (atEnd_ || (readWhole_ && !reversedSql_.isEmpty()));
    const int start = down ? to - 1 : from;
    const bool readsOn = again_ && againNext_ == start && againDown_ == down;
    const bool byKey = !readsOn && keyedSql_ && rereadByKey(from, to);
    // Position p is row p + 1 of the select and, opened at the end or read whole, row
    // total - p of the reversed one, which reads back; a cursor is left open where it
    // stopped, so that a walk over rows let go reads on instead of skipping to its place
    // again.
    if (!byKey && !readsOn) {
        // Read downwards from row 4000 of 10000, the reversed select starts at its row 10000 -
        // 4000 = 6000; the plain select would start at row 4001. The upper bound is the total and
        // not the block's end, so that the cursor can read on for the next block.
        again_ = std::make_unique<Statement>(read_);
        again_->prepare(QStringLiteral("%1 rows %2 to %3")
                            .arg(down ? reversedSql_ : selectSql_)
                            .arg(down ? total - start : start + 1)
                            .arg(total));
        bindParams(*again_, nullptr, nullptr);
        again_->execute();
        againNext_ = start;
        againDown_ = down;
    }
    Row values;
    for (int i = 0; !byKey && i < to - from; ++i) {
        // Fewer rows than places now: the cursor is dropped so that no later call reads on from
        // its end, and the places it did not reach stay empty.
        if (!again_->fetch()) {
            again_.reset();
            break;
        }
        // The position moves with each row fetched, also when that place already has its values,
        // or the following rows would land in the wrong places.
        const int p = down ? againNext_-- : againNext_++;
        readRow(*again_, values);
        calculate(values);
        ++rowsRead_;
        if (rows_[p].empty())
            place(p, PackedRow(values));
    }
    dropFarFrom(row);
}

// Returns false, before reading anything, when one of the empty places has no known key; the
// caller then reads by position. A key that gives no row leaves its place empty and is no failure.
bool Dataset::rereadByKey(int from, int to) {
    std::vector<int> places;
    QHash<std::int64_t, int> placeOfKey;
    for (int p = from; p < to; ++p) {
        if (holds(p))
            continue;
        if (p >= static_cast<int>(keys_.size()) || keys_[p] == NoKey)
            return false;
        places.push_back(p);
        placeOfKey.insert(keys_[p], p);
    }
    // One statement of a few keys, prepared once and run for each few: a long list of keys
    // would cost more to prepare and to match than its rows to read.
    if (!byKey_) {
        byKey_ = std::make_unique<Statement>(read_);
        // The statement has to name its parameters KEY_1 to KEY_50; no others are given a value
        // here.
        byKey_->prepare(keyedSql_(KeysAtOnce));
    }
    const int key = fieldIndex(keyField_);
    Row values;
    for (size_t first = 0; first < places.size(); first += KeysAtOnce) {
        for (int i = 0; i < KeysAtOnce; ++i) {
            // For 70 places the second run binds places 50 to 69 as KEY_1 to KEY_20 and repeats
            // the last key in KEY_21 to KEY_50, so no parameter keeps a key of the run before.
            const size_t p = std::min(first + i, places.size() - 1); // the last key again
            byKey_->setParam(QStringLiteral("KEY_%1").arg(i + 1), DbValue(keys_[places[p]]));
        }
        byKey_->execute();
        while (byKey_->fetch()) {
            readRow(*byKey_, values);
            calculate(values);
            ++rowsRead_;
            // Rows are matched by key because the statement may give them in another order than
            // they were asked for.
            const int p = placeOfKey.value(values.at(key).toInt64(), -1);
            if (p >= 0 && rows_[p].empty())
                place(p, PackedRow(values));
        }
        byKey_->close();
    }
    return true;
}

// An open edit is dropped without being written; a caller that wants it saved posts first. select_
// only closes its cursor and stays prepared for the next open().
void Dataset::close() {
    if (!open_)
        return;
    editing_ = false;
    if (select_)
        select_->close();
    reversed_.reset();
    atEnd_ = false;
    unreadBefore_ = 0;
    fetching_ = false;
    cursorLost_ = false;
    // The places go with their memory: a closed list of a million rows would keep it.
    std::vector<PackedRow>().swap(rows_);
    std::vector<std::int64_t>().swap(keys_);
    held_ = heldFrom_ = heldTo_ = 0;
    holdAll_ = false;
    current_ = -1;
    again_.reset();
    eof_ = true;
    open_ = false;
    emit afterClose(*this);
}

// Opens with the plain select on its first row, also when the dataset was last opened at its end.
void Dataset::reopen() {
    close();
    open();
}

// While recalculating_ holds a row number, valueOf() reads from that row and setValueOf() writes
// its calculated fields in place, so the handler works through the list without the current row
// moving. The guard sets it back to -1 even if the handler throws.
void Dataset::recalculate() {
    if (!calcHandler_ || calculatedFields_.empty())
        return;
    const auto restore = qScopeGuard([this] { recalculating_ = -1; });
    // Rows not read yet are calculated as they arrive.
    for (recalculating_ = unreadBefore_; recalculating_ < recordCount(); ++recalculating_)
        if (holds(recalculating_)) // the others are calculated when they are read again
            calcHandler_(*this);
}

// Reads as far as the row needs and clamps a number beyond either end. The edit is posted before
// the move, so if the post fails the error reaches the caller with current_ still on the edited
// row.
void Dataset::moveTo(int row) {
    while (row >= recordCount() && canFetchMore())
        fetchMore();
    readBackTo(row);
    if (rows_.empty())
        return;
    row = std::clamp(row, 0, recordCount() - 1);
    eof_ = false;
    if (row == current_)
        return;
    post(); // an edit belongs to the row it began on
    emit beforeScroll(*this);
    current_ = row;
    emit afterScroll(*this);
}

void Dataset::last() {
    fetchAll();
    moveTo(recordCount() - 1);
}

// eof_ is set only by a step past the last row, which leaves the current row on that last one. A
// loop that ends on it therefore sees the last row too.
void Dataset::next() {
    if (current_ + 1 >= recordCount() && canFetchMore())
        fetchMore();
    if (current_ + 1 >= recordCount()) {
        eof_ = true;
        return;
    }
    moveTo(current_ + 1);
}

void Dataset::prior() {
    if (current_ > 0)
        moveTo(current_ - 1);
}

// Searches from the first row, whatever the current one, and fetches further batches until a row
// matches or withinRows is reached. A match becomes the current row through moveTo(), which posts
// an open edit.
bool Dataset::locate(const QString& field, const DbValue& value, LocateOptions options) {
    const int f = fieldIndex(field);
    if (f < 0)
        throw FbError(QStringLiteral("%1 has no field %2.").arg(objectName(), field));
    const Qt::CaseSensitivity cs =
        options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const QString text = value.toString();
    const int end = options.withinRows > 0 ? options.withinRows : INT_MAX;
    for (int r = 0; r < end && (r < recordCount() || (canFetchMore() && fetchMore() > 0)); ++r) {
        const DbValue v = this->value(r, f);
        const bool match = options.partialKey || options.caseInsensitive || value.holds<QString>()
                               ? (options.partialKey ? v.toString().startsWith(text, cs)
                                                     : v.toString().compare(text, cs) == 0)
                               : v.toString() == text;
        // A null field matches only when null was looked for, whatever the comparison of the texts
        // gave.
        if (match && !(v.isNull() && !value.isNull())) {
            moveTo(r);
            return true;
        }
    }
    return false;
}

DbValue Dataset::value(const QString& field) const {
    return valueOf(fieldIndex(field), field);
}

DbValue Dataset::value(const FieldName& field) const {
    return valueOf(fieldIndex(field), field.name());
}

// The order matters: a handler at work sees the row it calculates, in work_ or at recalculating_,
// and not the current row. With no current row the value is null.
DbValue Dataset::valueOf(int f, const QString& name) const {
    if (f < 0)
        throw FbError(QStringLiteral("%1 has no field %2.").arg(objectName(), name));
    if (calculating_)
        return work_.at(f);
    if (recalculating_ >= 0)
        return rows_[recalculating_].value(f);
    return current_ < 0 ? DbValue() : value(current_, f);
}

DbValue Dataset::value(int row, int field) const {
    // The row being edited shows its unsaved values; rows_ keeps the old ones until post().
    if (editing_ && row == current_)
        return work_.at(field);
    // Reading a row that has its place but was not read yet adds no row: the dataset shows
    // the same rows as before.
    if (row < unreadBefore_) {
        const_cast<Dataset*>(this)->readBackTo(row);
        if (row >= recordCount())
            return {};
    } else if (row < recordCount() && rows_[row].empty()) {
        // A row another seat deleted since it was read is not there again: no values.
        const_cast<Dataset*>(this)->rereadAround(row);
        if (!holds(row))
            return {};
    }
    return rows_.at(row).value(field);
}

QString Dataset::displayText(int row, int field) const {
    return formatValue(value(row, field), fields_.at(field).displayFormat);
}

void Dataset::setValue(const QString& field, const DbValue& value) {
    setValueOf(fieldIndex(field), field, value);
}

void Dataset::setValue(const FieldName& field, const DbValue& value) {
    setValueOf(fieldIndex(field), field.name(), value);
}

// During recalculate() a calculated field goes straight into the packed row. Otherwise the value
// goes to work_, which is the row being calculated or edited, and without either the call is
// refused.
void Dataset::setValueOf(int f, const QString& name, const DbValue& value) {
    if (f < 0)
        throw FbError(QStringLiteral("%1 has no field %2.").arg(objectName(), name));
    if (recalculating_ >= 0 && fields_[f].calculated) {
        rows_[recalculating_].replace(f, value);
        return;
    }
    if (!calculating_ && !editing_)
        throw FbError(QStringLiteral("%1 is not being edited.").arg(objectName()));
    work_.at(f) = value;
}

// The row is passed as the old one, so the refresh statement finds its key through OLD_
// parameters. Columns are matched by name, as it may give fewer of them than the select; fields it
// does not give keep their values, and the calculated ones are left to the caller.
bool Dataset::reread(Row& row) const {
    Statement refresh(read_, refreshSql_);
    bindParams(refresh, nullptr, &row);
    refresh.execute();
    if (!refresh.fetch())
        return false;
    for (int c = 0; c < refresh.columnCount(); ++c) {
        const int f = fieldIndex(refresh.columnName(c));
        if (f >= 0 && !fields_[f].calculated)
            row[f] = refresh.value(c);
    }
    return true;
}

// The key is made of the fields behind the refresh statement's OLD_ parameters. The separator
// keeps the pairs "1", "23" and "12", "3" apart, which would both read "123" without it.
QString Dataset::rowKey(const Row& row) const {
    QStringList values;
    for (const QString& name : parseSqlParams(refreshSql_).names) {
        const int f = name.startsWith(QLatin1String("OLD_")) ? fieldIndex(name.mid(4)) : -1;
        if (f >= 0)
            values << row.at(f).toString();
    }
    return values.join(QChar(0x1f));
}

QStringList Dataset::compareWritten(const Row& row, bool readable) {
    if (written_.empty())
        return {};
    return written_.compare(
        rowKey(row), readable, [&](const QString& field) { return row.at(fieldIndex(field)); },
        [&](const QString& field, const DbValue& v) {
            return formatValue(v, fields_.at(fieldIndex(field)).displayFormat);
        });
}

void Dataset::refreshCurrent() {
    if (current_ < 0 || refreshSql_.isEmpty())
        return;
    hold(current_);
    if (!holds(current_))
        return; // deleted meanwhile
    // Works on an unpacked copy, so a row that can no longer be read leaves the held values as
    // they are.
    Row row = rows_[current_].unpack();
    const bool readable = reread(row);
    const QString notice = WrittenFields::notice(compareWritten(row, readable));
    if (!readable)
        return;
    calculate(row);
    place(current_, PackedRow(row));
    if (!notice.isEmpty())
        userMessages().show(MessageKind::Warning, notice);
}

void Dataset::watchWrites(const QString& field, const QString& caption) {
    written_.watch(field.toUpper(), caption);
}

bool Dataset::tellOverwrittenWrites() {
    if (written_.empty() || refreshSql_.isEmpty())
        return false;
    QStringList lines;
    // Each row is copied because reread() overwrites it; the rows the dataset shows are not
    // touched.
    for (Row row : written_.rows()) {
        const bool readable = reread(row);
        lines << compareWritten(row, readable);
    }
    if (lines.isEmpty())
        return false;
    userMessages().show(MessageKind::Warning, WrittenFields::notice(lines));
    return true;
}

// The row's values may have been let go or the row deleted, hence the second check after hold(). A
// call during an edit returns early and keeps the changes made so far.
void Dataset::edit() {
    if (current_ < 0)
        throw FbError(QStringLiteral("%1 has no current row to edit.").arg(objectName()));
    if (editing_)
        return;
    hold(current_);
    if (!holds(current_))
        throw FbError(QStringLiteral("%1 has no current row to edit.").arg(objectName()));
    work_ = rows_[current_].unpack();
    // Kept for the OLD_ parameters of the update, and for changedByEdit() to tell which fields
    // differ.
    editBackup_ = work_;
    editing_ = true;
}

// Both sides are compared as they would be written, so going from null to an empty text is no
// change. A parameter that names no field counts as unchanged.
bool Dataset::changedByEdit(const QString& parameter) const {
    const int f = fieldIndex(parameter);
    return f >= 0 && asWritten(work_.at(f)) != asWritten(editBackup_.at(f));
}

// When no field changed, the statement is empty and nothing is written, but the edit ends, the row
// is refreshed and afterPost is emitted all the same.
void Dataset::post() {
    if (!editing_)
        return;
    const QString sql =
        update_.sqlFor([this](const QString& parameter) { return changedByEdit(parameter); });
    if (!sql.isEmpty()) {
        // Each post is a write of its own, committed at once; the edit stays open when it
        // fails, so that the user can correct or cancel it.
        database_.write([&](WriteWork& work) {
            Statement update(work.transaction(), sql);
            bindParams(update, &work_, &editBackup_);
            update.execute();
            // Thrown from within the write, so the steps below are not reached: editing_ stays
            // true and work_ keeps what the user entered.
            if (update.affectedRows() == 0)
                throw FbError(QStringLiteral("The record was not saved: it has been changed or "
                                             "deleted meanwhile. Refresh and try again."));
        });
    }
    // Has to run before editBackup_ is cleared, since changedByEdit() compares with it.
    if (!sql.isEmpty() && !refreshSql_.isEmpty() && written_.watchesAny()) {
        const QString key = rowKey(work_);
        for (size_t f = 0; f < fields_.size(); ++f)
            if (written_.watches(fields_[f].name) && changedByEdit(fields_[f].name))
                written_.remember(key, work_, fields_[f].name, asWritten(work_[f]));
    }
    // Ends the edit before the row is placed and read again, as value() would otherwise go on
    // showing work_ in place of the refreshed row.
    editing_ = false;
    editBackup_.clear();
    calculate(work_);
    place(current_, PackedRow(work_));
    refreshCurrent();
    emit afterPost(*this);
}

// The changes were made in work_ alone, so the row in rows_ still has its old values and nothing
// needs to be put back.
void Dataset::cancel() {
    if (!editing_)
        return;
    editBackup_.clear();
    editing_ = false;
}

// Each pair names a field by its index and says whether it sorts ascending; earlier pairs weigh
// more. An empty order changes nothing.
void Dataset::sortRows(const std::vector<std::pair<int, bool>>& order) {
    if (!order.empty()) {
        // Sorted here, the rows no longer stand where the select gives them: every one stays.
        holdAll_ = true;
        fetchAll();
        // The rows are read again here, while their numbers still agree with the select's order.
        for (int r = 0; r < recordCount(); ++r)
            hold(r);
        // Rows deleted since they were read are not there to sort.
        rows_.erase(std::remove_if(rows_.begin(), rows_.end(),
                                   [](const PackedRow& row) { return row.empty(); }),
                    rows_.end());
        // The keys are stored by row number, which the sort makes void.
        keys_.clear();
        current_ = std::min(current_, recordCount() - 1);
    }
    if (rows_.empty() || order.empty())
        return;
    // Read the sort keys once, sort row numbers, then move the rows into that order.
    const size_t width = order.size();
    // One flat list: with two sort fields, row 3 has its keys at 6 and 7.
    std::vector<SortKey> keys(rows_.size() * width);
    for (size_t r = 0; r < rows_.size(); ++r)
        for (size_t k = 0; k < width; ++k)
            keys[r * width + k] = rows_[r].sortKey(order[k].first);
    std::vector<int> positions(rows_.size());
    for (size_t r = 0; r < positions.size(); ++r)
        positions[r] = static_cast<int>(r);
    // Stable, so rows with equal keys keep the order they had; sorting by one field and then by
    // another leaves the first order within equal values.
    std::stable_sort(positions.begin(), positions.end(), [&](int a, int b) {
        for (size_t k = 0; k < width; ++k) {
            const int c = compareSortKeys(keys[a * width + k], keys[b * width + k]);
            if (c != 0)
                return order[k].second ? c < 0 : c > 0;
        }
        return false;
    });
    std::vector<PackedRow> sorted;
    sorted.reserve(rows_.size());
    int newCurrent = 0;
    for (size_t i = 0; i < positions.size(); ++i) {
        // The current row goes along to its new number: with positions 2, 0, 1 and current_ 0, it
        // becomes 1.
        if (positions[i] == current_)
            newCurrent = static_cast<int>(i);
        sorted.push_back(std::move(rows_[positions[i]]));
    }
    rows_ = std::move(sorted);
    current_ = newCurrent;
    emit afterScroll(*this);
}

} // namespace vendra::db
