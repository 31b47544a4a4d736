#pragma once

#include "FunctionModule.h"

namespace vendra::output {

// The program's own report functions: a money amount spelled out in Russian and Ukrainian.
// Registered once at program start with registerFunctionModule<TFunctions>().
class TFunctions : public TfsRTTIModule {
public:
    explicit TFunctions(TfsScript& script);

    // The one handler of both functions. Throws std::invalid_argument when the amount is missing
    // or is not a number; any other function name gives no value (an invalid QVariant).
    QVariant callMethod(const QString& upperName, const QVariantList& args) const;
};

} // namespace vendra::output
