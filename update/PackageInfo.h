#pragma once

#include "Failure.h"

#include <QDate>
#include <QString>

namespace vendra::update {

// The information file of a package: line 0 the package's date, line 1 its format version;
// further lines are ignored.
struct PackageInfo {
    QDate date;
    QString version; // trimmed
};

// Reads the file as plain lines. A missing file, fewer than two lines or a line 0 that is not
// a date is an ImportError.
// `file` names the file in failures (ImportContext::fileFailure); empty: its path.
PackageInfo ReadPackageInfo(const QString& path, const Failure& file = {});

// A package date: dd.mm.yyyy as the supplier writes it, also without leading zeros
// (d.m.yyyy), or yyyy-mm-dd. Blanks around it are ignored. An invalid date gives a null date.
QDate ParsePackageDate(const QString& text);

} // namespace vendra::update
