#pragma once

#include "app/IniFile.h"
#include "app/KeySet.h"

#include <QByteArray>
#include <QString>

namespace vendra::app {

inline constexpr char ProtectedMarker[] = "crypto!";

// The stored form of a credential: "crypto!" followed by the scrambled bytes. Scrambled bytes
// are any byte values, and some of them cannot stand in an ini line as they are, so these are
// written as "\x" and two upper-case hexadecimal digits: the bytes 0x00..0x1F (line breaks,
// the zero byte, tabs), the backslash itself, and a space as the last byte (ini readers trim
// it). Every other byte is written as it is, so a value that needs no escape has exactly the
// plain "crypto!" + bytes form that other writers use.
//
// Reading turns "\x" + two upper-case hexadecimal digits back into the byte and takes every
// other byte, a lone backslash included, as it stands; raw values written by others therefore
// read unchanged, unless their scrambled bytes happen to hold such a four-byte sequence.
QByteArray ProtectValue(const QByteArray& plain, const KeySet& keys);

// Reads a key that holds a credential. An empty value is returned as it is. A value that does
// not start with exactly "crypto!" is plain text: it is returned and written back into the
// key in protected form. Otherwise the bytes after the marker are unscrambled.
// A missing key counts as holding defaultValue.
QString ReadProtectedKey(IniFile& ini, const QString& section, const QString& key,
                         const QString& defaultValue, const KeySet& keys);

} // namespace vendra::app
