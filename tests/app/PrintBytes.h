#pragma once

#include <QByteArray>
#include <ostream>

// Lets GoogleTest print bytes as a C string literal in failure messages.
inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
    *os << '"';
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\')
            *os << c;
        else
            *os << "\\x"
                << "0123456789ABCDEF"[b >> 4] << "0123456789ABCDEF"[b & 0x0F];
    }
    *os << '"';
}
