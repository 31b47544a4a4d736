/*
 * Scrambles and unscrambles bytes with a running 16-bit register. Both text functions share
 * transform() and differ only in which byte they feed back; the file functions add reading and
 * writing, and the line functions the Windows-1251 text form. Both directions need the same
 * KeySet.
 */
#include "Scrambler.h"

#include "app/FileIo.h"
#include "app/TextLines.h"
#include "db/Win1251.h"

namespace vendra::app {
namespace {

// Both directions feed the scrambled byte into the register, so one undoes the other.
enum class Direction { Scramble, Unscramble };

// With start 0x1234, multiplier 3 and addend 1, the byte 0x41 becomes 0x41 ^ 0x12 = 0x53. The
// register moves on to (0x1234 + 0x53) * 3 + 1 = 0x3796, so the next byte is XORed with 0x37.
QByteArray transform(const QByteArray& in, const KeySet& keys, Direction direction) {
    QByteArray out(in.size(), Qt::Uninitialized);
    std::uint32_t key = keys.start;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(in[i]);
        const auto result = static_cast<std::uint8_t>(byte ^ (key >> 8));
        out[i] = static_cast<char>(result);
        const std::uint32_t scrambled = direction == Direction::Scramble ? result : byte;
        // The product can exceed 32 bits, but unsigned arithmetic wraps modulo 2^32, which leaves
        // the low 16 bits correct.
        key = ((key + scrambled) * keys.multiplier + keys.addend) & 0xFFFFu;
    }
    return out;
}

} // namespace

QByteArray ScrambleText(const QByteArray& plain, const KeySet& keys) {
    return transform(plain, keys, Direction::Scramble);
}

QByteArray UnscrambleText(const QByteArray& scrambled, const KeySet& keys) {
    return transform(scrambled, keys, Direction::Unscramble);
}

QByteArray LoadScrambledBytes(const QString& path, const KeySet& keys) {
    return UnscrambleText(ReadFileBytes(path), keys);
}

void SaveScrambledBytes(const QString& path, const KeySet& keys, const QByteArray& plain) {
    WriteFileBytes(path, ScrambleText(plain, keys));
}

void LoadScrambledLines(const QString& path, const KeySet& keys, QStringList& lines) {
    lines = SplitTextLines(LoadScrambledBytes(path, keys));
}

void SaveScrambledLines(const QString& path, const KeySet& keys, const QStringList& lines) {
    QByteArray text;
    for (const QString& line : lines)
        text += db::toWin1251(line) + "\r\n";
    SaveScrambledBytes(path, keys, text);
}

} // namespace vendra::app
