#pragma once

#include <QString>
#include <QStringList>

namespace vendra::supplier {

// The text cut to at most `width` characters at a blank, so that no word is broken; a first
// word longer than the width is cut.
QString FitWords(const QString& text, int width);

// The clauses joined with blanks, as many from the first as fit into `width` characters; the
// first is fitted with FitWords when it alone is too long.
QString FitClauses(const QStringList& clauses, int width);

} // namespace vendra::supplier
