#pragma once

#include "db/ProductQuery.h"

#include <QString>
#include <functional>

namespace vendra::db {
class Transaction;
}

namespace vendra::bench {

// Creates a catalogue database at `path` (no forced writes) filled with `products` products:
// group 0 at the top with `groups` groups below it, names starting with two of 26 letters
// (every fourth with "EN"), every second product an oil filter, seven in ten described "для
// ремонта", rate 41.25 and a customer discount of 3 %.
void createBenchCatalogue(const QString& path, int products, int groups);

// The folder where benchmarks keep what is slow to make (catalogues of a size, a catalogue that
// holds a first package): $VENDRA_BENCH_CACHE, or vendra-bench in the user's own cache folder,
// readable by the user alone.
QString benchCacheFolder();

// Keeps a file in the cache under `cached`: `make` writes it at the path it is given, in a
// private folder of this run's, and it is then moved into place whole. When another run kept
// the same file meanwhile, either will do. Returns `cached`.
QString keepInBenchCache(const QString& cached, const std::function<void(const QString&)>& make);

// Gives `path` a copy of that catalogue at the program's schema version, created once per
// size and kept in the bench cache folder for the next runs; a
// catalogue kept by an older program is brought up to date by the upgrade blocks once, and
// kept beside it with the version in its name.
void copyBenchCatalogue(const QString& path, int products, int groups);

// The plain read the lists are compared with: runs a select and reads every value of every
// row (at most `rows` rows when positive) through db::Statement. `param`, when given, is
// bound to `value`.
void fetchEveryValue(db::Transaction& read, const QString& sql, const QString& param = {},
                     const QString& value = {}, int rows = 0);
// The same for the list's statement of a query, its parameters bound as the list binds them.
void fetchEveryValue(db::Transaction& read, const db::ProductQuery& query, int rows = 0);

} // namespace vendra::bench
