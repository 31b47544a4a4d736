#pragma once

// Package archives for the import tests: text files in Windows-1251, packed either by
// Info-ZIP's zip command or by the supplier's package writer (libzip), which stores any
// member name, "\" and ".." too.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>

namespace vendra::test {

// Member name → lines; written with CR LF after each line.
using PackageContent = std::map<QString, QStringList>;

QByteArray packageText(const QStringList& lines);

// Writes the files below folder (making sub-folders) and packs them with
// `zip -P password -X`, run in folder; fails the test when zip fails.
void packWithInfoZip(const QString& folder, const PackageContent& content,
                     const QByteArray& password, const QString& archive);

// Writes the files below folder and runs an archiver there: program, its options, the archive
// (archive + ".zip", moved to archive afterwards) and the inputs (the member names when
// none are given). For packages made as 7-Zip or "zip -r -fz" make them.
void packWithArchiver(const QString& folder, const PackageContent& content, const QString& program,
                      const QStringList& options, const QString& archive,
                      const QStringList& inputs = {});

// Packs the members with the package writer under exactly the given names.
void packWithWriter(const PackageContent& content, const QByteArray& password,
                    const QString& archive);

// A whole catalogue package of `products` products, ten to a group, each a part of the kit
// `kit` (a product of its own), dated `date`, with an empty setup file: large enough that an
// import of it is still running a moment after it began. Ids start at firstId; the prices
// are `price` plus the id's last two digits in hundredths.
PackageContent LargeCatalogue(const QString& date, int products, int firstId = 1000, int price = 3);

} // namespace vendra::test
