#pragma once

#include <QByteArray>
#include <QStringList>
#include <vector>

namespace vendra::app {

// Text split into lines as a text file is split: at CR LF, LF or CR. A line break at the very
// end does not start another line.
struct RawLine {
    QByteArray text;
    QByteArray ending; // the line break as it stood; empty only for a last line without one
};
std::vector<RawLine> SplitRawLines(const QByteArray& text);

// The lines of Windows-1251 text, decoded.
QStringList SplitTextLines(const QByteArray& win1251Text);

} // namespace vendra::app
