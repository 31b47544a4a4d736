/*
 * Converts between Windows-1251 bytes and Qt's UTF-16 strings through the one table HighHalf.
 * Decoding indexes it directly; encoding uses a reverse table built from it. Both plain
 * conversions turn one input unit into exactly one output unit, so the result is sized up front.
 * The decoder for mixed text splits at line feeds and hands each line that is not valid UTF-8 to
 * the plain decoder.
 */
#include "Win1251.h"

#include <QStringDecoder>
#include <array>
#include <cstring>

namespace vendra::db {
namespace {

// Unicode code points of the bytes 0x80..0xFF; 0x98 is unassigned.
constexpr std::array<char16_t, 128> HighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

// Byte of every UTF-16 code unit; 0 where Windows-1251 has no such character.
struct Encoder {
    std::array<unsigned char, 65536> bytes{};
    Encoder() {
        for (int i = 0; i < 128; ++i)
            bytes[i] = static_cast<unsigned char>(i);
        // Inverts the table: index 64 holds U+0410, so that code unit gets byte 0xC0. Skipping
        // 0xFFFD leaves its entry 0, so a decoded 0x98 is written back as "?".
        for (int i = 0; i < 128; ++i)
            if (HighHalf[i] != 0xFFFD)
                bytes[HighHalf[i]] = static_cast<unsigned char>(0x80 + i);
    }
};

} // namespace

QString fromWin1251(const char* bytes, qsizetype length) {
    QString out(length, Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < length; ++i) {
        // Where char is signed, a byte from 0x80 up would be negative and index outside the table
        // without this cast.
        const auto b = static_cast<unsigned char>(bytes[i]);
        dst[i] = b < 0x80 ? QChar(b) : QChar(HighHalf[b - 0x80]);
    }
    return out;
}

QString fromUtf8OrWin1251(const char* bytes, qsizetype length) {
    QString out;
    qsizetype start = 0;
    // Text ending in a line feed makes one last pass over an empty line, which adds nothing and
    // leaves through the break.
    while (start <= length) {
        const char* end =
            static_cast<const char*>(std::memchr(bytes + start, '\n', length - start));
        const qsizetype stop = end ? end - bytes : length;
        const QByteArrayView line(bytes + start, stop - start);
        // Stateless makes a sequence cut off at the line's end an error instead of a wait for more
        // bytes.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString decoded = utf8.decode(line);
        // One bad byte sends the whole line to Windows-1251, never just a part of it.
        out += utf8.hasError() ? fromWin1251(line.data(), line.size()) : decoded;
        if (!end)
            break;
        out += u'\n';
        start = stop + 1;
    }
    return out;
}

QByteArray toWin1251(QStringView text) {
    // Built at the first call and shared by later ones.
    static const Encoder encoder;
    QByteArray out(text.size(), Qt::Uninitialized);
    char* dst = out.data();
    const QChar* src = text.constData();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = src[i].unicode();
        const unsigned char b = encoder.bytes[c];
        dst[i] = b != 0 || c == 0 ? static_cast<char>(b) : '?';
    }
    return out;
}

} // namespace vendra::db
