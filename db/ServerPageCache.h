#pragma once

#include <QtGlobal>

namespace vendra::db {

class CatalogueDb;

// The page cache of a catalogue on a server, which the server takes from the database header
// (gfix -buffers) when it opens the database; without one it takes its configuration's
// default, 2,048 buffers.
//
// On a server every seat's statements share one cache (the server's default Super mode), and
// an import through the network waits for the server's writes: with 2,048 buffers an import
// of 100,000 products took 68 to 146 s in an office, one after another, since the catalogue
// had outgrown them; with 25,000 buffers in the header, 28 to 30 s (12 to 18 s embedded, whose
// cache the program sizes itself, PageCache.h). A server whose disk writes fast hardly waits
// either way (10 to 19 s on a virtual disk). The server's cache holds the whole file and as much
// again for the rows a package writes beside the old ones until its transaction ends, within
// [MinServerPageBuffers, MaxServerPageBuffers]: 200 MiB to 1 GiB of the server's memory at
// 8 KiB pages, the least of it from the catalogue's creation, before its first package.
inline constexpr int MinServerPageBuffers = 25000;
inline constexpr int MaxServerPageBuffers = 131072;

// The buffers for a catalogue of `pages` pages on a server.
int serverPageBuffersFor(qint64 pages);

// Writes `buffers` (the count sized to the catalogue when 0) into the header of the catalogue
// that `database` is attached to on a server, through an attachment of its own with the same
// user; returns the count the header names from now on. A local file keeps its header (the
// program sizes its cache when it opens it) and gives 0.
int setServerPageBuffers(CatalogueDb& database, int buffers = 0);

} // namespace vendra::db
