/*
 * Stores credentials in an ini file as a marker followed by scrambled bytes, escaped so that they
 * survive in a line of text. ProtectValue scrambles and then escapes; ReadProtectedKey undoes the
 * two in reverse order. Reading can also write, because a plain value is replaced by its protected
 * form on the way.
 */
#include "ProtectedText.h"

#include "app/Scrambler.h"
#include "db/Win1251.h"

namespace vendra::app {
namespace {

// sizeof counts the closing zero byte, so one is taken off: 8 - 1 = 7.
constexpr qsizetype MarkerLength = sizeof(ProtectedMarker) - 1;
constexpr char HexDigits[] = "0123456789ABCDEF";

QByteArray escape(const QByteArray& bytes) {
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // An unescaped backslash could start a sequence by chance: the four scrambled bytes "\x41"
        // would read back as the single byte "A".
        if (b < 0x20 || b == '\\' || (b == ' ' && i == bytes.size() - 1))
            out += QByteArray("\\x") + HexDigits[b >> 4] + HexDigits[b & 0x0F];
        else
            out += static_cast<char>(b);
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

QByteArray unescape(const QByteArray& text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            const int high = hexValue(text[i + 2]);
            const int low = hexValue(text[i + 3]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                // Three here and one from the loop step over the four bytes of the sequence.
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace

QByteArray ProtectValue(const QByteArray& plain, const KeySet& keys) {
    return ProtectedMarker + escape(ScrambleText(plain, keys));
}

QString ReadProtectedKey(IniFile& ini, const QString& section, const QString& key,
                         const QString& defaultValue, const KeySet& keys) {
    // A missing key with a non-empty default takes the plain-text branch below, so the default is
    // written into the file in protected form.
    const QByteArray stored = ini.readBytes(section, key).value_or(db::toWin1251(defaultValue));
    if (stored.isEmpty())
        return {};
    if (!stored.startsWith(ProtectedMarker)) {
        ini.writeBytes(section, key, ProtectValue(stored, keys));
        return db::fromWin1251(stored);
    }
    return db::fromWin1251(UnscrambleText(unescape(stored.mid(MarkerLength)), keys));
}

} // namespace vendra::app
