// create-db and show-db.

#include "AdminCommand.h"
#include "db/CatalogueDb.h"
#include "db/CatalogueSchema.h"
#include "db/PageCache.h"
#include "db/ServerPageCache.h"
#include "db/Statement.h"
#include "db/Transaction.h"

namespace vendra::admin {
namespace {

// The database is created first and then attached over a second, ordinary connection. Nothing here
// removes it again when the attach or the buffer setting fails, so a rerun with the same path
// meets the database already made.
int createDb(const QStringList& args) {
    if (args.size() != 1)
        return UsageError;
    db::createNewestCatalogueDatabase(args[0]);
    out() << "Created the catalogue database " << args[0] << "\n";
    db::CatalogueDb database;
    database.attach(adminConnection(args[0]));
    // A result of 0 stands for a local file, which has no server cache to report, so the line is
    // left out.
    if (const int buffers = db::setServerPageBuffers(database); buffers > 0)
        out() << "The server's cache of the catalogue: " << buffers << " page buffers\n";
    return Success;
}

// set-buffers CONNECTION [COUNT]: the page buffers of a catalogue on a server, in its header.
int setBuffers(const QStringList& args) {
    if (args.size() != 1 && args.size() != 2)
        return UsageError;
    // Stays 0 when COUNT is not given, which asks setServerPageBuffers to size the cache to the
    // catalogue itself.
    int count = 0;
    if (args.size() == 2) {
        bool ok = false;
        count = args[1].toInt(&ok);
        // Both bounds are allowed values. Text such as "12x", or a number too large for an int,
        // leaves ok false and is refused before the database is attached.
        if (!ok || count < db::MinPageBuffers || count > db::MaxServerPageBuffers) {
            err() << "vendra-admin set-buffers: \"" << args[1] << "\" is no page count from "
                  << db::MinPageBuffers << " to " << db::MaxServerPageBuffers << "\n";
            return UsageError;
        }
    }
    db::CatalogueDb database;
    database.attach(adminConnection(args[0]));
    const int buffers = db::setServerPageBuffers(database, count);
    // The count was valid but does not apply to a local file, so the exit code is Refused and not
    // UsageError.
    if (buffers == 0) {
        err() << "vendra-admin set-buffers: " << args[0]
              << " is a local file; the program sizes its cache itself\n";
        return Refused;
    }
    out() << "The server's cache of the catalogue: " << buffers
          << " page buffers, from the server's next opening of the database\n";
    return Success;
}

// The first column of the first row as text, or an empty string when the query finds no row. The
// SQL runs as it is given, so callers pass fixed text and no user input.
QString scalar(db::Transaction& transaction, const QString& sql) {
    db::Statement statement(transaction, sql);
    statement.execute();
    return statement.fetch() ? statement.value(0).toString() : QString();
}

int showDb(const QStringList& args) {
    if (args.size() != 1)
        return UsageError;
    db::CatalogueDb database;
    database.attach(adminConnection(args[0]));
    // Every query of the report runs in this one transaction.
    db::Transaction& read = database.readTransaction();
    out() << "Catalogue database " << args[0] << "\n"
          << "  schema version  "
          << scalar(read, "select vmajor||'.'||vminor||'.'||vbuild from updater$program_version")
          << "\n"
          << "  exchange rate   " << scalar(read, "select rate from main_info") << "\n"
          << "  prices of       " << scalar(read, "select date_price from main_info") << "\n"
          << "  stock of        " << scalar(read, "select date_card from main_info") << "\n";
    const char* tables[] = {"groups", "units",         "products", "product_analogs",
                            "stores", "product_cards", "requests"};
    // A table name cannot be a statement parameter, so it is put into the SQL text; the names come
    // from the fixed list above.
    for (const char* table : tables)
        out() << "  " << QString(table).leftJustified(16)
              << scalar(read, QStringLiteral("select count(*) from %1").arg(table)) << " rows\n";
    // The left join keeps a product whose group does not exist, which an inner join would drop
    // from the list.
    db::Statement top(read, "select first 10 p.name, p.fullname, p.price_retail, g.name "
                            "from products p left join groups g on g.id_group = p.id_group "
                            "order by p.name");
    top.execute();
    bool header = false;
    while (top.fetch()) {
        // The heading waits for the first row, so a catalogue without products prints none.
        if (!header)
            out() << "  first products:\n";
        header = true;
        // Padding does not cut: a code longer than 16 characters is printed whole and moves the
        // rest of its line to the right.
        out() << "    " << top.value(0).toString().leftJustified(16) << ' '
              << top.value(1).toString().leftJustified(40) << ' '
              << top.value(2).toString().rightJustified(10) << "  " << top.value(3).toString()
              << "\n";
    }
    return Success;
}

int setRate(const QStringList& args) {
    if (args.size() != 2)
        return UsageError;
    const auto rate = db::Fixed4::parse(args[1]);
    // Zero and negative rates are refused along with text that does not parse, before anything is
    // attached.
    if (!rate || rate->units <= 0) {
        err() << "vendra-admin set-rate: \"" << args[1]
              << "\" is no exchange rate (a positive number with \".\" as decimal point)\n";
        return UsageError;
    }
    db::CatalogueDb database;
    database.attach(adminConnection(args[0]));
    database.write([&](db::WriteWork& work) {
        // There is no where clause, so the rate is set in every row of main_info.
        db::Statement update(work.transaction(), "update main_info set rate = ?");
        update.setParam(0, *rate);
        update.execute();
    });
    // Prints the parsed value and not the typed text, so the user sees what was stored.
    out() << "Exchange rate set to " << rate->toString() << "\n";
    return Success;
}

const AdminCommandRegistrar create{
    {"create-db", "PATH",
     "create an empty catalogue database (a file, or host:path on a server, which gets its page "
     "buffers in the header)",
     createDb}};
const AdminCommandRegistrar buffers{
    {"set-buffers", "CONNECTION [COUNT]",
     "write the page buffers of a catalogue on a server into its header (sized to it without "
     "COUNT)",
     setBuffers}};
const AdminCommandRegistrar rate{
    {"set-rate", "CONNECTION RATE", "set the exchange rate (local currency per euro)", setRate}};
const AdminCommandRegistrar show{
    {"show-db", "CONNECTION", "print what a catalogue database holds", showDb}};

} // namespace
} // namespace vendra::admin
