#include "db/Win1251.h"

#include <gtest/gtest.h>

using namespace vendra::db;

TEST(Win1251, RoundTripsEveryAssignedByte) {
    // 0x98 is skipped because Windows-1251 assigns it no character.
    QByteArray all;
    for (int b = 1; b < 256; ++b)
        if (b != 0x98)
            all.append(static_cast<char>(b));
    EXPECT_EQ(toWin1251(fromWin1251(all)), all);
}

TEST(Win1251, MapsCyrillicAndSigns) {
    EXPECT_EQ(fromWin1251(QByteArray("\xC0\xE1\xFF\xA8\xB8\xB9\x88")),
              QString::fromUtf8("АбяЁё№€"));
    EXPECT_EQ(toWin1251(QString::fromUtf8("Привет")), QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2"));
    // Each character outside the code page becomes one question mark.
    EXPECT_EQ(toWin1251(QString::fromUtf8("日本")), QByteArray("??"));
}

// The lines of a server's message come from the connection (Windows-1251) and from the
// operating system (UTF-8 under a Russian locale): each is read in its own encoding.
TEST(Win1251, MixedLinesAreEachReadInTheirOwnEncoding) {
    const std::pair<QByteArray, QString> cases[] = {
        {"I/O error during \"open\" operation\n-\xD0\x9D\xD0\xB5\xD1\x82 "
         "\xD1\x82\xD0\xB0\xD0\xBA\xD0\xBE\xD0\xB3\xD0\xBE "
         "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB\xD0\xB0",
         QString::fromUtf8("I/O error during \"open\" operation\n-Нет такого файла")},
        {"exception 1\n-\xCE\xF8\xE8\xE1\xEA\xE0", QString::fromUtf8("exception 1\n-Ошибка")},
        {"\xCE\xF8\xE8\xE1\xEA\xE0\n\xD0\x94\xD0\xB0\n", QString::fromUtf8("Ошибка\nДа\n")},
        {"", QString()},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(fromUtf8OrWin1251(bytes.constData(), bytes.size()), text) << bytes.toStdString();
}
