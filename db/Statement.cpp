/*
 * Runs SQL through Firebird's client interfaces: it turns named parameters into plain "?",
 * prepares the text, packs the bound values into one input message and decodes columns from one
 * output message. Values are kept apart from the prepared statement, so the statement can be freed
 * and prepared again without binding anew. The usual order is prepare, setParam, execute, then
 * fetch until it returns false, with value() reading the row that lies in the output buffer. Each
 * Statement registers with its transaction and its connection, whose callbacks close the cursor or
 * free the whole statement. All the handles and buffers live in Impl, and the public methods check
 * their arguments and work on it.
 */
#include "Statement.h"

#include "FbStatus.h"
#include "SqlParams.h"
#include "Win1251.h"

#include <QScopeGuard>
#include <algorithm>
#include <cstring>

namespace vendra::db {

using detail::call;
using detail::FbStatus;

namespace {

constexpr unsigned CharsetWin1251 = 52;

// Text parameters are sent with a length rounded up to one of a few sizes, so that the
// message layout (and its metadata) stays the same from one execution to the next.
unsigned textCapacity(qsizetype bytes) {
    unsigned capacity = 64;
    // Doubling from 64 means that texts of 3 and 60 characters both get 64 and one of 65 gets 128,
    // so small changes of length leave the parameter's shape equal. Characters can stand for bytes
    // here because Windows-1251 is a single-byte set.
    while (capacity < bytes)
        capacity *= 2;
    return capacity;
}

// The wire format of one parameter. buildInput compares a whole list of these with the list of the
// last message, so a field that affects the layout has to take part in the equality.
struct ParamShape {
    unsigned type = 0; // 0 = keep the statement's own type (null or unset)
    int scale = 0;
    unsigned length = 0;
    bool operator==(const ParamShape&) const = default;
};

// Picks the format from the type of the bound value, not from the type the server declared; the
// server converts. A Fixed4 goes as a 64-bit integer with scale -4, so 12.5 travels as 125000. The
// lengths must match what Writer copies for the same type.
ParamShape shapeOf(const DbValue& v) {
    struct Visitor {
        ParamShape operator()(std::monostate) const { return {}; }
        ParamShape operator()(std::int64_t) const { return {SQL_INT64, 0, 8}; }
        ParamShape operator()(Fixed4) const { return {SQL_INT64, -4, 8}; }
        ParamShape operator()(double) const { return {SQL_DOUBLE, 0, 8}; }
        ParamShape operator()(const QString& s) const {
            return {SQL_VARYING, 0, textCapacity(s.size())};
        }
        ParamShape operator()(QDate) const { return {SQL_TYPE_DATE, 0, 4}; }
        ParamShape operator()(QTime) const { return {SQL_TYPE_TIME, 0, 4}; }
        ParamShape operator()(const QDateTime&) const { return {SQL_TIMESTAMP, 0, 8}; }
        ParamShape operator()(const BlobText&) const { return {SQL_BLOB, 0, sizeof(ISC_QUAD)}; }
    };
    return std::visit(Visitor{}, v.storage());
}

std::int64_t powerOf10(int n) {
    std::int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// A scaled integer as Fixed4: finer scales round half away from zero.
Fixed4 scaledToFixed(std::int64_t raw, int scale) {
    // A coarser or equal scale only needs more zeros: raw 1234 at scale -2 is multiplied by 100
    // and gives 123400 units, which is 12.34.
    if (scale >= -4)
        return Fixed4::fromUnits(raw * powerOf10(4 + scale));
    const std::int64_t divisor = powerOf10(-scale - 4);
    std::int64_t q = raw / divisor;
    const std::int64_t r = raw % divisor;
    // The remainder has the sign of raw, hence the absolute value. At scale -6 the divisor is 100:
    // raw 1234550 gives q 12345 and r 50, which rounds to 12346, and -1234550 gives -12346. The
    // direction comes from raw because q may be zero, as for -50, which becomes -1.
    if (2 * (r < 0 ? -r : r) >= divisor)
        q += raw < 0 ? -1 : 1;
    return Fixed4::fromUnits(q);
}

} // namespace

// State behind one Statement. It owns the statement, cursor and metadata interfaces as raw
// pointers, and closeCursor and freeStatement are where they are given up. The transaction is held
// by reference and must outlive this object.
struct Statement::Impl {
    explicit Impl(Transaction& t) : transaction(t) {}

    Transaction& transaction;
    QString sql;
    ParsedSql parsed;
    Firebird::IStatement* statement = nullptr;
    Firebird::IResultSet* cursor = nullptr;
    Firebird::IMessageMetadata* outMeta = nullptr;
    std::vector<unsigned char> outBuffer;
    struct Column {
        unsigned offset, nullOffset, type, length;
        int scale;
    };
    std::vector<Column> columns;
    QStringList columnNames;
    // True while outBuffer holds a row that may be read: after a successful fetch, or after
    // executing a statement that has output columns but no cursor.
    bool hasRow = false;

    // Values by position of the "?". It may be empty or hold defaults for positions not bound yet,
    // and freeStatement leaves it alone, so the bindings last through an unprepare.
    std::vector<DbValue> params;
    std::vector<ParamShape> inShapes;
    Firebird::IMessageMetadata* inMeta = nullptr;
    std::vector<unsigned char> inBuffer;

    void releaseMeta(Firebird::IMessageMetadata*& m) {
        if (m)
            m->release();
        m = nullptr;
    }

    // Can be called at any time, also with no cursor open. It drops the current row even then,
    // because the output of a procedure sets hasRow without a cursor.
    void closeCursor() {
        hasRow = false;
        if (!cursor)
            return;
        // The member is cleared before the server is called, so a failing close cannot leave a
        // cursor that would be closed a second time.
        Firebird::IResultSet* c = std::exchange(cursor, nullptr);
        // A successful close also gives up the interface; only when it throws is the reference
        // still held and has to be released. The error is swallowed because this runs in the
        // destructor as well.
        try {
            FbStatus status;
            c->close(&status);
        } catch (const Firebird::FbException&) {
            c->release();
        }
    }

    // The cursor goes first, since it belongs to the statement. The SQL text, the bound values and
    // the column descriptions stay, which is what lets ensurePrepared build the statement again
    // later. Freeing follows the same pattern as closing the cursor: release only after a failure.
    void freeStatement() {
        closeCursor();
        releaseMeta(outMeta);
        releaseMeta(inMeta);
        inShapes.clear();
        if (!statement)
            return;
        Firebird::IStatement* s = std::exchange(statement, nullptr);
        try {
            FbStatus status;
            s->free(&status);
        } catch (const Firebird::FbException&) {
            s->release();
        }
    }

    void prepare() {
        // The prepare call below takes the transaction's handle, which is null until the
        // transaction has been started.
        transaction.ensureStarted();
        FbStatus status;
        call([&] {
            statement = transaction.connection().handle()->prepare(
                &status, transaction.handle(), 0, toWin1251(parsed.sql).constData(), 3,
                Firebird::IStatement::PREPARE_PREFETCH_METADATA);
            outMeta = statement->getOutputMetadata(&status);
            // One buffer serves every row: fetch overwrites it, and the offsets stored in columns
            // point into it.
            outBuffer.assign(outMeta->getMessageLength(&status), 0);
            columnNames.clear();
            columns.clear();
            const unsigned count = outMeta->getCount(&status);
            for (unsigned i = 0; i < count; ++i) {
                columnNames.append(
                    fromWin1251(QByteArray(outMeta->getAlias(&status, i))).toUpper());
                // The lowest bit of a Firebird SQL type is its nullable flag. Masking it off lets
                // readColumn and columnKind compare with the plain SQL_ constants.
                columns.push_back({outMeta->getOffset(&status, i),
                                   outMeta->getNullOffset(&status, i),
                                   outMeta->getType(&status, i) & ~1u,
                                   outMeta->getLength(&status, i), outMeta->getScale(&status, i)});
            }
        });
    }

    // Builds (or reuses) the input message for the bound values.
    void buildInput(Firebird::ThrowStatusWrapper* status) {
        Firebird::IMessageMetadata* declared = statement->getInputMetadata(status);
        const auto releaser = qScopeGuard([declared] { declared->release(); });
        const unsigned count = declared->getCount(status);
        // Checks that parseSqlParams and the server see the same parameters. If they differed,
        // values bound by name would land in the wrong positions.
        if (count != static_cast<unsigned>(parsed.names.size()))
            throw FbError(QStringLiteral("The statement has %1 parameters, %2 were expected.")
                              .arg(count)
                              .arg(parsed.names.size()));
        std::vector<ParamShape> shapes(count);
        for (unsigned i = 0; i < count; ++i)
            shapes[i] = i < params.size() ? shapeOf(params[i]) : ParamShape{};
        // Text for a parameter the statement declares a blob travels as one (as long as it
        // is): a VARCHAR holds no more than 32 KB.
        for (unsigned i = 0; i < count; ++i)
            if (shapes[i].type == SQL_VARYING && declared->getType(status, i) == SQL_BLOB)
                shapes[i] = {SQL_BLOB, 0, sizeof(ISC_QUAD)};
        // The message is rebuilt only when some shape changes. Binding 5, then 7, reuses it;
        // binding null in between changes the type to 0 and back, and so rebuilds it twice.
        if (!inMeta || shapes != inShapes) {
            releaseMeta(inMeta);
            Firebird::IMetadataBuilder* builder = declared->getBuilder(status);
            const auto builderReleaser = qScopeGuard([builder] { builder->release(); });
            for (unsigned i = 0; i < count; ++i) {
                const ParamShape& s = shapes[i];
                // The builder starts from the declared metadata, so a skipped parameter keeps the
                // type that the server gave it. Such a parameter is sent as null and needs no
                // format of its own.
                if (s.type == 0)
                    continue;
                // Adding 1 sets the nullable flag, the same bit that prepare masks off for
                // columns.
                builder->setType(status, i, s.type + 1);
                // Subtype 1 marks a text blob, for which the character set given below has a
                // meaning.
                builder->setSubType(status, i, s.type == SQL_BLOB ? 1 : 0);
                builder->setScale(status, i, s.scale);
                builder->setLength(status, i, s.length);
                if (s.type == SQL_VARYING || s.type == SQL_BLOB)
                    builder->setCharSet(status, i, CharsetWin1251);
            }
            inMeta = builder->getMetadata(status);
            inShapes = shapes;
            inBuffer.assign(inMeta->getMessageLength(status), 0);
        }
        // The values are written on every execution, also when the message is reused, since the
        // buffer still holds those of the last run. The offsets are taken from inMeta and not from
        // declared, because the changed types move the fields.
        for (unsigned i = 0; i < count; ++i) {
            // params[i] needs no bounds check here: an unbound position has type 0, so a blob
            // shape comes only from a value that is present.
            if (inShapes[i].type == SQL_BLOB)
                writeBlobParam(status, i, params[i]);
            else
                writeParam(status, i, i < params.size() ? params[i] : DbValue{});
        }
    }

    // Writes the text into a new blob (a stream blob: the engine reads a part of it at its
    // place) and puts the blob's id into the parameter. The text goes in pieces, each one
    // converted as it is written, so that a long one is not copied whole (the codec maps each
    // UTF-16 unit on its own: a piece may end anywhere).
    void writeBlobParam(Firebird::ThrowStatusWrapper* status, unsigned i, const DbValue& value) {
        unsigned char* data = inBuffer.data() + inMeta->getOffset(status, i);
        *reinterpret_cast<short*>(inBuffer.data() + inMeta->getNullOffset(status, i)) = 0;
        static const unsigned char streamBlob[] = {isc_bpb_version1, isc_bpb_type, 1,
                                                   isc_bpb_type_stream};
        // createBlob fills in the id. The blob is made in the statement's own transaction, so
        // execute must have started that before the input is built.
        ISC_QUAD id{};
        Firebird::IBlob* blob = transaction.connection().handle()->createBlob(
            status, transaction.handle(), &id, sizeof streamBlob, streamBlob);
        try {
            const auto write = [&](qsizetype length, const auto& piece) {
                // A text of 70000 characters goes as pieces of 32768, 32768 and 4464. An empty
                // text skips the loop and still yields a blob, an empty one and not null.
                for (qsizetype from = 0; from < length; from += BlobPiece) {
                    const QByteArray bytes = piece(from, std::min(BlobPiece, length - from));
                    blob->putSegment(status, unsigned(bytes.size()), bytes.constData());
                }
            };
            if (const auto* made = std::get_if<BlobText>(&value.storage())) {
                write(made->length(),
                      [made](qsizetype from, qsizetype n) { return made->piece(from, n); });
            } else {
                const QString text = value.toString();
                write(text.size(), [&text](qsizetype from, qsizetype n) {
                    return toWin1251(QStringView(text).mid(from, n));
                });
            }
            // As with a cursor, a successful close gives up the interface, so release belongs only
            // to the failure path.
            blob->close(status);
        } catch (...) {
            blob->release();
            throw;
        }
        std::memcpy(data, &id, sizeof id);
    }

    void writeParam(Firebird::ThrowStatusWrapper* status, unsigned i, const DbValue& value) {
        unsigned char* data = inBuffer.data() + inMeta->getOffset(status, i);
        auto* nullFlag =
            reinterpret_cast<short*>(inBuffer.data() + inMeta->getNullOffset(status, i));
        *nullFlag = value.isNull() ? -1 : 0;
        // For a null only the flag counts; the data bytes keep whatever they held.
        if (value.isNull())
            return;
        Firebird::IUtil* util = FbClient::instance().util();
        // Copies each type in the layout that shapeOf announced for it. A new value type needs an
        // entry in both visitors, with the same size. The copies go through memcpy, so no typed
        // pointer into the byte buffer is needed.
        struct Writer {
            unsigned char* data;
            Firebird::IUtil* util;
            void operator()(std::monostate) const {}
            void operator()(std::int64_t v) const { std::memcpy(data, &v, 8); }
            void operator()(Fixed4 v) const { std::memcpy(data, &v.units, 8); }
            void operator()(double v) const { std::memcpy(data, &v, 8); }
            void operator()(const QString& v) const {
                // A VARYING field is a two-byte length followed by the bytes, so the unused rest
                // of the rounded capacity is not read as text.
                const QByteArray bytes = toWin1251(v);
                const auto length = static_cast<unsigned short>(bytes.size());
                std::memcpy(data, &length, 2);
                std::memcpy(data + 2, bytes.constData(), bytes.size());
            }
            void operator()(QDate v) const {
                const ISC_DATE d = util->encodeDate(v.year(), v.month(), v.day());
                std::memcpy(data, &d, 4);
            }
            void operator()(QTime v) const {
                // Firebird counts fractions of a second in ten-thousandths, so 250 ms is passed as
                // 2500. decodeTime divides by 10 on the way back.
                const ISC_TIME t =
                    util->encodeTime(v.hour(), v.minute(), v.second(), v.msec() * 10);
                std::memcpy(data, &t, 4);
            }
            void operator()(const QDateTime& v) const {
                (*this)(v.date());
                // A timestamp is a four-byte date followed by a four-byte time; the second writer
                // starts at the time half.
                Writer{data + 4, util}(v.time());
            }
            void operator()(const BlobText&) const {} // written as a blob
        };
        std::visit(Writer{data, util}, value.storage());
    }

    // Decodes column i of the row in outBuffer. It does not check that there is a row: value()
    // does so before calling. Any non-zero null flag gives an empty DbValue.
    DbValue readColumn(unsigned i) const {
        const Column& column = columns[i];
        const unsigned char* base = outBuffer.data();
        if (*reinterpret_cast<const short*>(base + column.nullOffset))
            return {};
        const unsigned char* data = base + column.offset;
        // Shared by the three integer widths. A scale of 0 stays an integer, while any other scale
        // becomes a Fixed4: raw 1999 at scale -2 reads as 19.99.
        auto integer = [&](std::int64_t raw) -> DbValue {
            if (column.scale == 0)
                return raw;
            return scaledToFixed(raw, column.scale);
        };
        Firebird::IUtil* util = FbClient::instance().util();
        switch (column.type) {
        case SQL_TEXT: {
            const char* text = reinterpret_cast<const char*>(data);
            // CHAR columns arrive padded with blanks to their full length, so these are cut off:
            // "AB" from a CHAR(5) is read without its three blanks. Blanks at the end of a VARCHAR
            // are data and are kept below.
            qsizetype length = column.length;
            while (length > 0 && text[length - 1] == ' ')
                --length;
            return fromWin1251(text, length);
        }
        case SQL_VARYING: {
            unsigned short length;
            std::memcpy(&length, data, 2);
            return fromWin1251(reinterpret_cast<const char*>(data + 2), length);
        }
        case SQL_SHORT: {
            std::int16_t v;
            std::memcpy(&v, data, 2);
            return integer(v);
        }
        case SQL_LONG: {
            std::int32_t v;
            std::memcpy(&v, data, 4);
            return integer(v);
        }
        case SQL_INT64: {
            std::int64_t v;
            std::memcpy(&v, data, 8);
            return integer(v);
        }
        // A boolean is returned as the integer 0 or 1, although columnKind reports it as Boolean.
        case SQL_BOOLEAN:
            return std::int64_t{*data != 0};
        case SQL_FLOAT: {
            float v;
            std::memcpy(&v, data, 4);
            return double{v};
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            double v;
            std::memcpy(&v, data, 8);
            return v;
        }
        case SQL_TYPE_DATE:
            return decodeDate(util, data);
        case SQL_TYPE_TIME:
            return decodeTime(util, data);
        case SQL_TIMESTAMP:
            return QDateTime(decodeDate(util, data), decodeTime(util, data + 4));
        case SQL_BLOB: {
            // The row holds only the blob's id, so the text is fetched from the server here, again
            // on each call of value(). Keep the result if it is needed more than once.
            FbStatus status;
            return call([&] { return readBlob(&status, data); });
        }
        default:
            throw FbError(QStringLiteral("Column %1 has a type (%2) this program cannot read.")
                              .arg(columnNames.value(i))
                              .arg(column.type));
        }
    }

    static QDate decodeDate(Firebird::IUtil* util, const unsigned char* data) {
        ISC_DATE d;
        std::memcpy(&d, data, 4);
        unsigned y, m, day;
        util->decodeDate(d, &y, &m, &day);
        return QDate(int(y), int(m), int(day));
    }

    static QTime decodeTime(Firebird::IUtil* util, const unsigned char* data) {
        ISC_TIME t;
        std::memcpy(&t, data, 4);
        unsigned h, m, s, fractions;
        util->decodeTime(t, &h, &m, &s, &fractions);
        return QTime(int(h), int(m), int(s), int(fractions / 10));
    }

    // Opens the blob by its id within the current transaction, so it must be read before that
    // transaction ends. The content is decoded as Windows-1251 whatever the blob's subtype is.
    QString readBlob(Firebird::ThrowStatusWrapper* status, const unsigned char* data) const {
        ISC_QUAD id;
        std::memcpy(&id, data, sizeof id);
        Firebird::IBlob* blob = transaction.connection().handle()->openBlob(
            status, transaction.handle(), &id, 0, nullptr);
        QByteArray bytes;
        char segment[16384];
        unsigned length = 0;
        try {
            for (;;) {
                const int result = blob->getSegment(status, sizeof segment, segment, &length);
                // RESULT_SEGMENT means that the buffer was too small for the segment and the rest
                // follows: one of 40000 bytes arrives as 16384, 16384 and 7232. Both results
                // therefore carry data, and anything else ends the loop.
                if (result == Firebird::IStatus::RESULT_OK ||
                    result == Firebird::IStatus::RESULT_SEGMENT)
                    bytes.append(segment, length);
                else
                    break;
            }
            blob->close(status);
        } catch (...) {
            blob->release();
            throw;
        }
        return fromWin1251(bytes);
    }
};

// Registers with both owners, so that connectionClosing and transactionEnding reach this object.
// The destructor undoes both.
Statement::Statement(Transaction& transaction) : d(std::make_unique<Impl>(transaction)) {
    transaction.connection().addDependent(this);
    transaction.addUser(this);
}

// Delegates to the other constructor first. Should prepare throw, the object already counts as
// constructed, so its destructor runs and removes the registrations.
Statement::Statement(Transaction& transaction, const QString& sql) : Statement(transaction) {
    prepare(sql);
}

// The server handles are freed while the transaction and the connection are still known to be
// there; only then does the object leave their lists.
Statement::~Statement() {
    d->freeStatement();
    d->transaction.removeUser(this);
    d->transaction.connection().removeDependent(this);
}

// The old statement is freed before the new text is tried. The old bindings are dropped too, since
// their positions belong to the old text.
void Statement::prepare(const QString& sql) {
    d->freeStatement();
    d->sql = sql;
    d->parsed = parseSqlParams(sql);
    d->params.clear();
    d->prepare();
}

// Prepares again from the stored text after unprepare or after the connection was closed. The
// bound values are still there and are used by the next execute.
void Statement::ensurePrepared() {
    if (d->sql.isEmpty())
        throw FbError(QStringLiteral("The statement has no SQL text."));
    if (!d->statement)
        d->prepare();
}

bool Statement::isPrepared() const {
    return d->statement != nullptr;
}
const QString& Statement::sql() const {
    return d->sql;
}
void Statement::unprepare() {
    d->freeStatement();
}

// Counts places, not names: with "?A, ?B, ?A" this is 3, while paramNames gives A and B and
// paramIndex("a") gives 0.
int Statement::paramCount() const {
    return static_cast<int>(d->parsed.names.size());
}

QStringList Statement::paramNames() const {
    QStringList names;
    for (const QString& n : d->parsed.names)
        if (!n.isEmpty() && !names.contains(n))
            names.append(n);
    return names;
}

int Statement::paramIndex(const QString& name) const {
    return static_cast<int>(d->parsed.names.indexOf(name.toUpper()));
}

void Statement::setParam(int index, const DbValue& value) {
    if (index < 0 || index >= paramCount())
        throw FbError(QStringLiteral("Parameter %1 is out of range.").arg(index));
    // The list grows to its full size at the first binding, so parameters can be set in any order
    // and those left out go as null.
    if (d->params.size() < static_cast<size_t>(paramCount()))
        d->params.resize(paramCount());
    d->params[index] = value;
}

void Statement::setParam(const QString& name, const DbValue& value) {
    const QString key = name.toUpper();
    bool found = false;
    // The loop does not stop at the first match, because a name used several times has one
    // position for each use and all of them need the value.
    for (int i = 0; i < paramCount(); ++i) {
        if (d->parsed.names[i] == key) {
            setParam(i, value);
            found = true;
        }
    }
    if (!found)
        throw FbError(QStringLiteral("The statement has no parameter %1.").arg(name));
}

// Binds from position 0 on. A shorter list leaves the later bindings as they were; a longer one
// throws at the first surplus value, after the earlier ones have been set.
void Statement::setParams(const std::vector<DbValue>& values) {
    for (size_t i = 0; i < values.size(); ++i)
        setParam(static_cast<int>(i), values[i]);
}

void Statement::clearParams() {
    d->params.clear();
}

void Statement::execute() {
    // The last result is dropped first, because the run below reuses the statement and its output
    // buffer.
    d->closeCursor();
    // Needed even for a statement that is already prepared: it outlives the transaction in which
    // it was prepared, and a new one may have to be started.
    d->transaction.ensureStarted();
    ensurePrepared();
    FbStatus status;
    call([&] {
        d->buildInput(&status);
        const unsigned type = d->statement->getType(&status);
        // Ending the transaction underneath its owner would leave it holding a dead handle.
        if (type == isc_info_sql_stmt_commit || type == isc_info_sql_stmt_rollback ||
            type == isc_info_sql_stmt_start_trans)
            throw FbError(QStringLiteral("Transaction control is not allowed in a statement: %1")
                              .arg(d->parsed.sql.simplified()));
        if (type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd) {
            // Opening the cursor reads no row yet, so hasRow stays false until the first fetch.
            d->cursor = d->statement->openCursor(&status, d->transaction.handle(), d->inMeta,
                                                 d->inBuffer.data(), d->outMeta, 0);
        } else {
            d->statement->execute(&status, d->transaction.handle(), d->inMeta, d->inBuffer.data(),
                                  d->outMeta, d->outBuffer.data());
            // Output columns mean that the call above has already put its one row into outBuffer.
            // It is read with value() directly, without fetch.
            d->hasRow = d->outMeta->getCount(&status) > 0;
        }
    });
}

// Without a cursor it returns false and leaves hasRow alone, so the output row of a procedure can
// still be read afterwards.
bool Statement::fetch() {
    if (!d->cursor)
        return false;
    FbStatus status;
    const int result = call([&] { return d->cursor->fetchNext(&status, d->outBuffer.data()); });
    d->hasRow = result == Firebird::IStatus::RESULT_OK;
    // Closing at the end of the rows frees the server's cursor at once; isOpen is then false and
    // further calls return false.
    if (!d->hasRow)
        d->closeCursor();
    return d->hasRow;
}

void Statement::close() {
    d->closeCursor();
}
bool Statement::isOpen() const {
    return d->cursor != nullptr;
}

int Statement::columnCount() const {
    return static_cast<int>(d->columnNames.size());
}

QString Statement::columnName(int index) const {
    return d->columnNames.value(index);
}

// The search ignores case because prepare stores the names in upper case. When two columns share
// an alias the first one is found; the other can be reached only by index.
int Statement::columnIndex(const QString& name) const {
    return static_cast<int>(d->columnNames.indexOf(name.toUpper()));
}

FieldKind Statement::columnKind(int index) const {
    // at() throws std::out_of_range for a bad index, unlike columnName, which returns an empty
    // text.
    const auto& column = d->columns.at(static_cast<size_t>(index));
    switch (column.type) {
    case SQL_TEXT:
    case SQL_VARYING:
        return FieldKind::Text;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // Follows the same rule as readColumn: an integer with a scale is a decimal number.
        return column.scale == 0 ? FieldKind::Integer : FieldKind::Decimal;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return FieldKind::Float;
    case SQL_TYPE_DATE:
        return FieldKind::Date;
    case SQL_TYPE_TIME:
        return FieldKind::Time;
    case SQL_TIMESTAMP:
        return FieldKind::DateTime;
    case SQL_BOOLEAN:
        return FieldKind::Boolean;
    default:
        return FieldKind::Blob;
    }
}

int Statement::columnLength(int index) const {
    const auto& column = d->columns.at(static_cast<size_t>(index));
    return column.type == SQL_TEXT || column.type == SQL_VARYING ? static_cast<int>(column.length)
                                                                 : 0;
}

DbValue Statement::value(int index) const {
    if (index < 0 || index >= columnCount())
        throw FbError(QStringLiteral("Column %1 is out of range.").arg(index));
    // The column descriptions remain after the cursor is closed or the statement freed, so a valid
    // index alone does not prove that there is data to read.
    if (!d->hasRow)
        throw FbError(QStringLiteral("There is no current row."));
    return d->readColumn(static_cast<unsigned>(index));
}

DbValue Statement::value(const QString& name) const {
    const int index = columnIndex(name);
    if (index < 0)
        throw FbError(QStringLiteral("The statement has no column %1.").arg(name));
    return value(index);
}

QString Statement::plan() const {
    // A const method may have to prepare the statement first, which can also start the
    // transaction; hence the cast.
    const_cast<Statement*>(this)->ensurePrepared();
    FbStatus status;
    return call([&] { return QString::fromUtf8(d->statement->getPlan(&status, false)); });
}

std::int64_t Statement::affectedRows() const {
    // The count is kept by the server's statement, so it has to be read before unprepare or a new
    // prepare.
    if (!d->statement)
        return 0;
    FbStatus status;
    return call(
        [&] { return static_cast<std::int64_t>(d->statement->getAffectedRecords(&status)); });
}

Transaction& Statement::transaction() const {
    return d->transaction;
}

// Only the server side is given up. The text and the bindings stay, and the next execute prepares
// again.
void Statement::connectionClosing() {
    d->freeStatement();
}

// A cursor cannot outlast its transaction, but the prepared statement can, so it is kept for the
// next one. Closing the cursor also hides the current row, so values must be read before the
// transaction ends.
void Statement::transactionEnding() {
    d->closeCursor();
}

} // namespace vendra::db
