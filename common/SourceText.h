#pragma once

#include <QString>

namespace vendra {

// A text as the sources write it (UTF-8), such as a message in Russian.
inline QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace vendra
