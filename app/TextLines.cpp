/*
 * Cuts the raw bytes at their line breaks first and decodes each piece afterwards, so that line
 * breaks are found by comparing single bytes.
 */
#include "TextLines.h"

#include "db/Win1251.h"

namespace vendra::app {

std::vector<RawLine> SplitRawLines(const QByteArray& text) {
    std::vector<RawLine> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        // CR LF is one break of two bytes: "a\r\nb" gives "a" with ending "\r\n", then "b" with
        // none.
        qsizetype next = end;
        if (next < text.size())
            next += text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n' ? 2 : 1;
        lines.push_back({text.mid(start, end - start), text.mid(end, next - end)});
        start = next;
    }
    return lines;
}

QStringList SplitTextLines(const QByteArray& win1251Text) {
    QStringList lines;
    for (const RawLine& line : SplitRawLines(win1251Text))
        lines.append(db::fromWin1251(line.text));
    return lines;
}

} // namespace vendra::app
