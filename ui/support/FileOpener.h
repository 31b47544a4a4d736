#pragma once

#include <QString>

namespace vendra::ui {

// Opens a file of the customer's (the guide, a printed request) in the desktop's program for
// its type through xdg-open, and tells the real outcome: true when that program took the
// file (xdg-open ended with 0, or still runs after a short wait, as it does while a viewer
// it started in the foreground is open); false when there is no xdg-open or it failed (no
// browser, no viewer for the type: it ends with 3 or 4).
bool OpenInDesktop(const QString& path);

// Opens the file; when nothing opens it, tells `notOpened` (which says what the file is and
// where it is), and offers to copy the file's path to the clipboard. True when opened.
bool OpenOrTellWhere(const QString& path, const QString& notOpened);

} // namespace vendra::ui
