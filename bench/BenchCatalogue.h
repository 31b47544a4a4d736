#pragma once

#include <QString>

namespace vendra::db {
class Transaction;
}

namespace vendra::bench {

// Creates a catalogue database at `path` (no forced writes) filled with `products` products:
// group 0 at the top with `groups` groups below it, names starting with two of 26 letters
// (every fourth with "EN"), every second product an oil filter, seven in ten described "для
// ремонта", rate 41.25 and a customer discount of 3 %.
void createBenchCatalogue(const QString& path, int products, int groups);

// Gives `path` a copy of that catalogue at the program's schema version, created once per
// size and kept under /var/tmp/vendra-bench (or $VENDRA_BENCH_CACHE) for the next runs; a
// catalogue kept by an older program is brought up to date by the upgrade blocks once, and
// kept beside it with the version in its name.
void copyBenchCatalogue(const QString& path, int products, int groups);

// The plain read the lists are compared with: runs a select and reads every value of every
// row (at most `rows` rows when positive) through db::Statement. `param`, when given, is
// bound to `value`.
void fetchEveryValue(db::Transaction& read, const QString& sql, const QString& param = {},
                     const QString& value = {}, int rows = 0);

} // namespace vendra::bench
