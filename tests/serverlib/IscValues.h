/*
 * Turns readable clock times and Qt dates into the engine's integer counts, and day counts back
 * into dates.
 */
#pragma once

#include "FnCore.h"

#include <QDate>

namespace vendra::fn::test {

constexpr IscTime iscTime(int hours, int minutes, int seconds, int tenThousandths = 0) {
    // For example, iscTime(0, 2, 10) is 130 seconds, so 1300000.
    return static_cast<IscTime>(((hours * 60 + minutes) * 60 + seconds) * 10000 + tenThousandths);
}

// The engine's day 0, 17 November 1858, is Julian day 2400001.
inline IscDate iscDate(QDate date) {
    return static_cast<IscDate>(date.toJulianDay() - 2400001);
}

inline QDate fromIscDate(IscDate days) {
    return QDate::fromJulianDay(days + 2400001);
}

} // namespace vendra::fn::test
