/*
 * Keeps a process-wide list of module factories from which a script creates its own modules. A
 * module adds its functions through addMethod(), and call() finds them by name. Factories must be
 * registered before addRegisteredModules() runs, because a script gets those listed at that
 * moment.
 */
#include "FunctionModule.h"

#include <QRegularExpression>
#include <algorithm>
#include <stdexcept>

namespace vendra::output {
namespace {

// As a local static the list is built on first use, so registration does not depend on the order
// of static initialisation.
std::vector<TfsModuleFactory>& moduleList() {
    static std::vector<TfsModuleFactory> list;
    return list;
}

QString declaredName(const QString& declaration) {
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*(?:function|procedure)\s+(\w+))"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(declaration);
    if (!match.hasMatch())
        throw std::invalid_argument("Not a function declaration: " + declaration.toStdString());
    return match.captured(1);
}

} // namespace

void TfsScript::addMethod(const QString& declaration, TfsCallHandler handler,
                          const QString& category, const QString& description) {
    functions_.push_back(
        {declaredName(declaration), declaration, category, description, std::move(handler)});
}

QVariant TfsScript::call(const QString& name, const QVariantList& args) const {
    // The search takes the first match, so of two names that differ only in case the earlier
    // registered one is called.
    const auto it = std::find_if(functions_.begin(), functions_.end(), [&](const TfsFunction& f) {
        return f.name.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (it == functions_.end())
        throw std::invalid_argument("Unknown function: " + name.toStdString());
    return it->handler(it->name.toUpper(), args);
}

void TfsScript::addRegisteredModules() {
    for (const TfsModuleFactory create : functionModules())
        modules_.push_back(create(*this));
}

const std::vector<TfsModuleFactory>& functionModules() {
    return moduleList();
}

void registerFunctionModule(TfsModuleFactory factory) {
    auto& list = moduleList();
    if (std::find(list.begin(), list.end(), factory) == list.end())
        list.push_back(factory);
}

} // namespace vendra::output
