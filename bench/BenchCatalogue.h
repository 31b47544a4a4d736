#pragma once

#include <QString>

namespace vendra::bench {

// Creates a catalogue database at `path` (no forced writes) filled with `products` products:
// group 0 at the top with `groups` groups below it, names starting with two of 26 letters,
// every second product an oil filter, rate 41.25 and a customer discount of 3 %.
void createBenchCatalogue(const QString& path, int products, int groups);

} // namespace vendra::bench
