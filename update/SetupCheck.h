#pragma once

#include "ImportContext.h"

#include <QString>

namespace vendra::update {

enum class SetupVerdict {
    Proceed,
    Refuse,
    RefuseAndEnd, // action "9": the program ends after this package
    Missing,      // the package has no setup file: refused
};

// Carries out the supplier's instructions of a setup file for this customer (the code in
// CUSTOMER) and says whether the package may be imported. A missing setup file refuses
// (Missing).
SetupVerdict RunSetupFile(ImportContext& context, const QString& path);

} // namespace vendra::update
