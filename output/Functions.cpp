/*
 * Offers the amount speller to report scripts as two functions with one shared handler;
 * callMethod() tells them apart by the capitalised name.
 */
#include "Functions.h"

#include "AmountInWords.h"

#include <stdexcept>

namespace vendra::output {
namespace {

double amountArgument(const QString& upperName, const QVariantList& args) {
    bool ok = false;
    // With no arguments value(0) gives an invalid QVariant, whose conversion fails, so a missing
    // amount is rejected like a non-numeric one.
    const double amount = args.value(0).toDouble(&ok);
    if (!ok)
        throw std::invalid_argument(upperName.toStdString() + ": the amount is not a number");
    return amount;
}

} // namespace

TFunctions::TFunctions(TfsScript& script) {
    // The handler captures this, so the module has to live as long as the script may call it.
    const auto handler = [this](const QString& upperName, const QVariantList& args) {
        return callMethod(upperName, args);
    };
    const QString category = QStringLiteral("Мои функции");
    script.addMethod(QStringLiteral("function SumPropisRus(R:Real): string;"), handler, category,
                     QStringLiteral("Возвращает сумму прописью на русском языке."));
    script.addMethod(QStringLiteral("function SumPropisUkr(R:Real): string;"), handler, category,
                     QStringLiteral("Возвращает сумму прописью на украинском языке."));
}

QVariant TFunctions::callMethod(const QString& upperName, const QVariantList& args) const {
    if (upperName == u"SUMPROPISRUS")
        return AmountInWordsRus(amountArgument(upperName, args));
    if (upperName == u"SUMPROPISUKR")
        return AmountInWordsUkr(amountArgument(upperName, args));
    return {};
}

} // namespace vendra::output
