/*
 * Checks the Windows-1251 conversion in both directions, by a round trip of bytes and by fixed
 * pairs of text and bytes.
 */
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
