#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <vector>

namespace vendra::supplier {

enum ExitCode { Success = 0, Failure = 1, Usage = 64 };

struct SupplierCommand {
    QString name;
    QString usage;   // its arguments
    QString summary; // one line for the help text
    // Throws UsageError for a wrong command line, SupplierError (and others) for a failure.
    std::function<void(const QStringList& args, QTextStream& out)> run;
};

const std::vector<SupplierCommand>& SupplierCommands();

} // namespace vendra::supplier
