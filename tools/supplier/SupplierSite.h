#pragma once

#include <QString>
#include <QTextStream>

namespace vendra::supplier {

// The supplier's site for demos and tests: serves the manifest DIR/download.inf at
// /protect/files/download.inf and every other file of DIR at /protect/files/NAME, on
// 127.0.0.1 only. port 0 takes a free one. kibPerSecond, when not 0, slows each download to
// that rate (to watch a download in progress). Customers' requests are taken into
// DIR/orders (see AddOrderDesk). Prints the site's address, then serves until
// the process is stopped.
void ServeSite(const QString& dir, quint16 port, int kibPerSecond, QTextStream& out);

// Writes DIR/download.inf for the packages found in DIR: update.zip, nalquan.zip and the
// first net* file, each with its date, its address below base and its SHA-256.
void WriteManifest(const QString& dir, const QString& base, QTextStream& out);

} // namespace vendra::supplier
