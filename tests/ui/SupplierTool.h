#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace vendra::test {

// Runs vendra-supplier (the test's VENDRA_SUPPLIER_PROGRAM) and returns what it printed;
// throws when it fails.
inline QString supplierOutput(const QStringList& args) {
    QProcess tool;
    tool.start(QStringLiteral(VENDRA_SUPPLIER_PROGRAM), args);
    if (!tool.waitForFinished(120000) || tool.exitCode() != 0)
        throw std::runtime_error("vendra-supplier failed: " +
                                 tool.readAllStandardError().toStdString());
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
}

} // namespace vendra::test
