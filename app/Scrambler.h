#pragma once

#include "app/KeySet.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vendra::app {

// Byte scrambler of the stored credentials and of the upgrade script. Each byte is XORed
// with the high byte of a 16-bit register, and the scrambled byte then moves the register
// on: key = (key + scrambled) * multiplier + addend. Any length, any byte value.
QByteArray ScrambleText(const QByteArray& plain, const KeySet& keys);
QByteArray UnscrambleText(const QByteArray& scrambled, const KeySet& keys);

// Whole files, scrambled byte for byte. Failures to read or write throw FileError.
QByteArray LoadScrambledBytes(const QString& path, const KeySet& keys);
void SaveScrambledBytes(const QString& path, const KeySet& keys, const QByteArray& plain);

// A scrambled Windows-1251 text file as lines, split as SplitTextLines splits them.
void LoadScrambledLines(const QString& path, const KeySet& keys, QStringList& lines);
// Writes each line followed by CR LF.
void SaveScrambledLines(const QString& path, const KeySet& keys, const QStringList& lines);

} // namespace vendra::app
