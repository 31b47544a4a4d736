#pragma once

#include <QString>
#include <QStringList>

namespace vendra::app {

// Command-line switches. params are the parameters after the program path.

// A switch of the form "<any character><name><separator><value>", e.g. "/DATABASE=...":
// true if any parameter holds name (compared without regard to case) from its second
// character on.
bool HasCmdLineParam(const QStringList& params, const QString& name);
// The value of the first such parameter: everything after the separator character, with
// blanks and control characters removed at both ends. Its letters keep their case, since
// file names are case-sensitive here. Empty when no parameter matches.
QString GetCmdLineParamValue(const QStringList& params, const QString& name);

// A switch that is a whole parameter: "-", "/" or "\" followed by name, without regard to case.
bool HasCmdLineSwitch(const QStringList& params, const QString& name);

} // namespace vendra::app
