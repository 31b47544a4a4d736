#pragma once

#include "DemoCatalogue.h"
#include "PackFiles.h"

#include <QDate>
#include <vector>

namespace vendra::supplier {

struct DemoPackage {
    const PackageLayout* layout;
    QString folder; // where its text files go, below the demo folder
    MemberFiles files;
};

// The catalogue, stock and discount packages of the demo catalogue as Windows-1251 text, one
// record a line (CR LF), fields separated by "|". Records carry the status "U" (insert or
// update). The catalogue and stock are dated `date` (dd.mm.yyyy).
std::vector<DemoPackage> DemoPackages(const DemoCatalogue& catalogue, const QDate& date);

// Writes each package's text files into its folder below `dir` and the package into `dir`.
void WriteDemo(const std::vector<DemoPackage>& packages, const QString& dir);

} // namespace vendra::supplier
