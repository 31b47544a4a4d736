/*
 * Finds switches in the parameter list by comparing names from the second character on. The value
 * lookup and the presence test share one search, so both settle on the same first match.
 */
#include "CmdLine.h"

#include <algorithm>

namespace vendra::app {
namespace {

const QString* findParam(const QStringList& params, const QString& name) {
    const auto it = std::find_if(params.begin(), params.end(), [&](const QString& param) {
        // The strict size test leaves room for the leading character plus the whole name.
        return param.size() > name.size() &&
               QStringView(param).mid(1, name.size()).compare(name, Qt::CaseInsensitive) == 0;
    });
    return it == params.end() ? nullptr : &*it;
}

bool isBlankOrControl(QChar c) {
    return c.unicode() <= u' ';
}

} // namespace

bool HasCmdLineParam(const QStringList& params, const QString& name) {
    return findParam(params, name) != nullptr;
}

QString GetCmdLineParamValue(const QStringList& params, const QString& name) {
    const QString* param = findParam(params, name);
    if (!param)
        return {};
    // Skips the leading character, the name and one separator: for "/DATABASE=x.fdb" the value
    // starts at index 10. A parameter that ends with the name gives an empty value.
    QStringView value = QStringView(*param).mid(name.size() + 2);
    while (!value.isEmpty() && isBlankOrControl(value.front()))
        value = value.mid(1);
    while (!value.isEmpty() && isBlankOrControl(value.back()))
        value.chop(1);
    return value.toString();
}

bool HasCmdLineSwitch(const QStringList& params, const QString& name) {
    return std::any_of(params.begin(), params.end(), [&](const QString& param) {
        // The size test comes first, so front() is never called on an empty parameter.
        return param.size() == name.size() + 1 && QStringLiteral("-/\\").contains(param.front()) &&
               QStringView(param).mid(1).compare(name, Qt::CaseInsensitive) == 0;
    });
}

} // namespace vendra::app
