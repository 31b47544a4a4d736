#pragma once

#include <QString>

namespace vendra::db {

// The page cache the embedded engine is asked for when this process opens a local database
// file: for reading it, the engine's default (ReadingPageBuffers); for a write that grows it
// (an import), a buffer for every fourth page of the file as it will be, within
// [MinPageBuffers, MaxPageBuffers], held only for that write and the reads that follow it
// (GrownPageCache): the file is then opened again with the reading cache, and the engine
// gives the larger one's memory back (128 MiB of pages at 16,384 buffers).
//
// Reading keeps to the rows on screen: a list holds a bounded window of rows and reads a
// block of them at a time, a few thousand pages at most. A cache sized to the file would fill
// as the user browses and searches a large catalogue (128 MiB at 16,384 buffers) without
// making the screen's reads faster: the pages a list reads again are in the system's file
// cache.
//
// An import changes the data pages it fills and the leaves of the products' indexes, whose
// keys arrive in no order. Once those leaves outgrow the cache, every change evicts a changed
// page, and with forced writes each eviction is a write that waits for the disk: with the
// engine's default of 2,048 buffers, an import of a million products writes about a hundred
// times more per record than one of a hundred thousand. A quarter of the file holds those
// leaves; 16,384 buffers (128 MiB at 8 KiB pages) keep the import of a million products
// within a tenth of the smaller one's cost per record.
//
// Every buffer costs processor time when the file is opened (about 2.4 µs, from 15 ms for
// 2,048 buffers to 50 ms for 16,384) and about 0.6 KiB at once; its page only once a page is
// read into it. A small catalogue therefore keeps the engine's default and opens as fast.
//
// A larger cache does not make an import write less. The engine opens a file with forced
// writes with O_DSYNC and writes one page a call, each waiting for the disk; with either cache
// it writes each page of the grown file about once (and zeroes the file ahead of it in 256 KiB
// calls), so what forced writes cost follows the file's size. Measured on a first
// import of 1,000,000 products (a file of 1.1 GB): 120,600 page writes for 103,500 pages with
// 16,384 buffers; 49,152 buffers only spared the reads of pages the engine had let go (885,000
// reads of the system's file cache against 37,000), took no less time with or without forced
// writes and 280 MB more memory.
//
// The cache is shared by every attachment of the process and sized by the one that opens the
// file; a page count in the database header (gfix -buffers) takes precedence. A new catalogue
// is nearly empty when its first package arrives, so an import asks beforehand for the cache
// the file will need once the package is in (CatalogueDb::growPageCache).
inline constexpr int MinPageBuffers = 2048;
inline constexpr int ReadingPageBuffers = MinPageBuffers;
inline constexpr int MaxPageBuffers = 16384;
inline constexpr int PagesPerBuffer = 4;

// The buffers for a database file of `fileBytes` whose header names `pageSize`.
int pageBuffersFor(qint64 fileBytes, int pageSize);

// The buffers for the local database file at `path` (its size and the page size in its header
// page) once `addedBytes` more are written to it; MinPageBuffers when the file cannot be read,
// as for a file still to be created.
int pageBuffersForFile(const QString& path, qint64 addedBytes = 0);

// The page cache of an attached database as the engine has it.
struct PageCacheSize {
    int buffers = 0;       // the buffers in use, shared by every attachment of the process
    int headerBuffers = 0; // the count the database header names (gfix -buffers); 0: none
};

// The cache that `database` (a name as the program connects to it) would be opened with once
// `addedBytes` more are written to it, when that is larger than the engine's cache `now`; 0
// when it keeps the one it has: a database on a server (whose configuration sizes it), a
// header that names a count (which wins), or a cache that is large enough.
int largerPageCache(const QString& database, const PageCacheSize& now, qint64 addedBytes);

// Whether `database` opened again would get a smaller cache than the engine's `now`: a local
// file whose header names no count and whose cache was grown beyond the reading one.
bool smallerPageCache(const QString& database, const PageCacheSize& now);

} // namespace vendra::db
