/*
 * Feeds texts to CheckedField and compares the form it gives back for binding, or the ImportError
 * it throws. A table pairs each kind and value with the expected result, and a second test looks
 * at how an overlong value is shown in the error.
 */
#include "update/FieldRules.h"
#include "update/ImportError.h"

#include <gtest/gtest.h>

using vendra::update::CheckedField;
using vendra::update::FieldKind;
using vendra::update::ImportError;

TEST(FieldRules, NumbersAreBoundInTheirPlainFormOrRefused) {
    struct Case {
        FieldKind kind;
        const char* value;
        const char* bound; // nullptr: refused
    };
    // Integer stops at the signed 32-bit range. Amount rounds to four decimals, half away from
    // zero as -0.00005 shows, and ends at the largest signed 64-bit integer divided by 10000;
    // Price is refused from 1000000000 up. Text comes back untouched, with its trailing blank.
    const Case cases[] = {
        {FieldKind::Integer, "", ""}, // missing values are the procedures' business
        {FieldKind::Integer, "17", "17"},
        {FieldKind::Integer, "+007", "7"},
        {FieldKind::Integer, "-2147483648", "-2147483648"},
        {FieldKind::Integer, "2147483647", "2147483647"},
        {FieldKind::Integer, "2147483648", nullptr},
        {FieldKind::Integer, "-2147483649", nullptr},
        {FieldKind::Integer, "99999999999999999999999", nullptr},
        {FieldKind::Integer, "1.5", nullptr},
        {FieldKind::Integer, "1e1", nullptr},
        {FieldKind::Integer, "0x10", nullptr},
        {FieldKind::Integer, "-", nullptr},
        {FieldKind::Integer, "1 2", nullptr},
        {FieldKind::Integer, "\u0661", nullptr}, // a digit, but not an ASCII one
        {FieldKind::Amount, "12.50", "12.5"},
        {FieldKind::Amount, "-0.00005", "-0.0001"},
        {FieldKind::Amount, ".5", "0.5"},
        {FieldKind::Amount, "922337203685477.5807", "922337203685477.5807"},
        {FieldKind::Amount, "922337203685477.5808", nullptr},
        {FieldKind::Amount, "12,50", nullptr},
        {FieldKind::Amount, "0x1A", nullptr},
        {FieldKind::Amount, "1e3", nullptr},
        {FieldKind::Amount, "inf", nullptr},
        {FieldKind::Amount, "1.", "1"},
        {FieldKind::Price, "999999999.9999", "999999999.9999"},
        {FieldKind::Price, "1000000000", nullptr},
        {FieldKind::Price, "-1000000000", nullptr},
        {FieldKind::Price, "16000000000000", nullptr},
        {FieldKind::Text, "0x10 ", "0x10 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const QString value = QString::fromUtf8(c.value);
        // This tests the pointer and not the text: the first case expects an empty result, which
        // is not a refusal.
        if (c.bound) {
            EXPECT_EQ(CheckedField(value, c.kind, 3), QString::fromUtf8(c.bound));
        } else {
            try {
                CheckedField(value, c.kind, 3);
                ADD_FAILURE() << "accepted";
            } catch (const ImportError& e) {
                // The 3 passed as the last argument comes back as the field number in the message.
                EXPECT_TRUE(e.text().startsWith(QStringLiteral("field 3 \"%1\" ").arg(value)))
                    << e.text().toStdString();
            }
        }
    }
}

TEST(FieldRules, ALongValueIsCutInTheMessage) {
    try {
        CheckedField(QString(5000, u'x'), FieldKind::Integer, 0);
        ADD_FAILURE() << "accepted";
    } catch (const ImportError& e) {
        // Of the 5000 characters 39 remain, and the ellipsis makes 40 between the quotes.
        EXPECT_EQ(
            e.text(),
            QStringLiteral("field 0 \"%1\u2026\" is not a whole number").arg(QString(39, u'x')));
    }
}
