#pragma once

#include <QString>

namespace vendra::db {

// The page cache the embedded engine is asked for when this process opens a local database
// file: as many buffers as the file has pages, within [MinPageBuffers, MaxPageBuffers].
//
// The engine's default of 2,048 buffers is smaller than the pages a large import keeps
// changing (data pages and the leaves of the products' indexes, whose keys arrive in no
// order): every change then evicts a changed page, and with forced writes each eviction is a
// write that waits for the disk. A cache that holds the whole catalogue writes each changed
// page about twice per import, at any size. Memory: about 0.6 KiB of bookkeeping per buffer
// from the start, a buffer's page only once a page is read into it, so never more than the
// database's size; the floor lets a new catalogue's first import grow to 128 MiB at 8 KiB
// pages, the ceiling is 512 MiB.
//
// The cache is shared by every attachment of the process and sized by the one that opens the
// file; a page count in the database header (gfix -buffers) takes precedence.
inline constexpr int MinPageBuffers = 16384;
inline constexpr int MaxPageBuffers = 65536;

// The buffers for a database file of `fileBytes` whose header names `pageSize`.
int pageBuffersFor(qint64 fileBytes, int pageSize);

// The buffers for the local database file at `path` (its size and the page size in its header
// page); MinPageBuffers when the file cannot be read, as for a file still to be created.
int pageBuffersForFile(const QString& path);

} // namespace vendra::db
