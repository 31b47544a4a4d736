#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace vendra::output {

class TfsScript;

// Gets the function's name in capitals and its arguments; an invalid QVariant means no value.
using TfsCallHandler = std::function<QVariant(const QString& upperName, const QVariantList& args)>;

// A function module: extends a report script with functions. A module is created with the
// script that it serves and registers its functions with it in its constructor.
class TfsRTTIModule {
public:
    virtual ~TfsRTTIModule() = default;
    TfsRTTIModule(const TfsRTTIModule&) = delete;
    TfsRTTIModule& operator=(const TfsRTTIModule&) = delete;

protected:
    TfsRTTIModule() = default;
};

struct TfsFunction {
    QString name; // as declared, e.g. "SumPropisRus"
    QString declaration;
    QString category;
    QString description;
    TfsCallHandler handler;
};

// The functions that report templates can call, and the modules that provide them.
class TfsScript {
public:
    TfsScript() = default;
    TfsScript(const TfsScript&) = delete;
    TfsScript& operator=(const TfsScript&) = delete;

    // declaration: "function Name(Arg:Type; ...): Type;" or "procedure Name(...);".
    // Throws std::invalid_argument when it names no function.
    void addMethod(const QString& declaration, TfsCallHandler handler, const QString& category,
                   const QString& description);
    const std::vector<TfsFunction>& functions() const { return functions_; }

    // Calls a function by name, ignoring case. Throws std::invalid_argument for an unknown name.
    QVariant call(const QString& name, const QVariantList& args) const;

    // Creates one module of every class in the global list; the script keeps them.
    void addRegisteredModules();

private:
    std::vector<TfsFunction> functions_;
    std::vector<std::unique_ptr<TfsRTTIModule>> modules_;
};

using TfsModuleFactory = std::unique_ptr<TfsRTTIModule> (*)(TfsScript&);

// The global list of function module classes, filled once at program start.
const std::vector<TfsModuleFactory>& functionModules();
// Adds a class to the list; a class already there is not added again.
void registerFunctionModule(TfsModuleFactory factory);

template <class Module> std::unique_ptr<TfsRTTIModule> createFunctionModule(TfsScript& script) {
    return std::make_unique<Module>(script);
}

template <class Module> void registerFunctionModule() {
    registerFunctionModule(&createFunctionModule<Module>);
}

} // namespace vendra::output
