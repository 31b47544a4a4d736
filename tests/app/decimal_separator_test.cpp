#include "app/BuildSettings.h"
#include "app/DecimalSeparator.h"
#include "app/PriceFactors.h"

#include <QLocale>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace vendra::app;
using vendra::db::Fixed4;

namespace {

// Russian number formats (decimal comma) for the C library and for Qt, restored afterwards.
// The C library locale is built into the test's build folder.
class RussianLocale {
public:
    RussianLocale() {
        // glibc looks for locales in LOCPATH, so it is set before setlocale runs.
        qputenv("LOCPATH", VENDRA_TEST_LOCALES);
        available = std::setlocale(LC_ALL, "ru_RU.UTF-8") != nullptr;
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    }
    ~RussianLocale() {
        std::setlocale(LC_ALL, "C");
        qunsetenv("LOCPATH");
        QLocale::setDefault(QLocale::c());
    }
    bool available = false;
};

std::string printed(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

TEST(DecimalSeparator, DotWhateverTheLocaleSays) {
    RussianLocale russian;
    ASSERT_TRUE(russian.available) << "no ru_RU.UTF-8 locale in " VENDRA_TEST_LOCALES;
    // Both commas are asserted first; without them the checks below would pass even if the call
    // changed nothing.
    ASSERT_EQ(printed(1.5), "1,5");
    ASSERT_EQ(QLocale().toString(1.5), "1,5");

    UseDotDecimalSeparator();
    EXPECT_EQ(printed(1.5), "1.5");
    char* end = nullptr;
    EXPECT_EQ(std::strtod("2.5", &end), 2.5);
    // Under a decimal comma strtod would stop at the dot, return 2 and leave end there.
    EXPECT_EQ(*end, '\0');
    EXPECT_EQ(QString::number(1.5), "1.5");
    EXPECT_EQ(QString("1.5").toDouble(), 1.5);

    const auto factors = PriceFactors();
    for (std::size_t i = 0; i < factors.size(); ++i) {
        SCOPED_TRACE(vendra::build::PriceFactorText[i]);
        EXPECT_EQ(Fixed4::parse(vendra::build::PriceFactorText[i]), factors[i]);
        // A unit is a ten-thousandth: 15 tenths give 15000 units, which is 1.5.
        EXPECT_EQ(factors[i].units, vendra::build::PriceFactorTenths[i] * 1000);
    }
}

// What a user types into a number box: a comma or a point, never both, blanks between
// thousands.
TEST(DecimalSeparator, TypedNumbersTakeACommaOrAPoint) {
    const struct {
        const char* typed;
        const char* value; // nullptr: refused
    } cases[] = {
        {"41,25", "41.25"},
        {"41.25", "41.25"},
        {" 45,5 ", "45.5"},
        {"2,5", "2.5"},
        {"-3,75", "-3.75"},
        {",5", "0.5"},
        {"7", "7"},
        {"1 712,45", "1712.45"},
        {"1\u00A0712.45", "1712.45"},
        {"0,12345", "0.1235"},
        {"41,2,5", nullptr},
        {"1.712,45", nullptr},
        {"1,712.45", nullptr},
        {",", nullptr},
        {"", nullptr},
        {"abc", nullptr},
        {"4 1,2", "41.2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::optional<Fixed4> parsed = ParseTypedNumber(QString::fromUtf8(c.typed));
        EXPECT_EQ(parsed, c.value ? Fixed4::parse(c.value) : std::nullopt);
    }
}

} // namespace
