/*
 * Checks how a stored price becomes a local price and a euro price: the product id modulo 3 picks
 * a factor, the rate scales the result, and a discount may then come off. Tables of literal inputs
 * and expected results go straight into computeProductPrices, with settings() supplying one fixed
 * set of factors. The last test reaches the same arithmetic through calculateProductRow, which a
 * Dataset calls as its calculated-field handler over real rows.
 */
#include "db/Dataset.h"
#include "db/Prices.h"
#include "support/CatalogueDatabase.h"

#include <gtest/gtest.h>

using namespace vendra::db;

namespace {

// The parse result is dereferenced without a test, so the text has to be a valid number.
Fixed4 fx(const char* text) {
    return *Fixed4::parse(text);
}

PriceSettings settings(const char* rate, bool discountView, const char* customerDiscount = "0") {
    PriceSettings s;
    // The position in the list is the id modulo 3: ids 3 and 6 take 1.2, id 4 takes 1.5 as a
    // divisor, id 5 takes 0.8.
    s.factors = {fx("1.2"), fx("1.5"), fx("0.8")};
    s.rate = fx(rate);
    s.customerDiscount = fx(customerDiscount);
    s.discountView = discountView;
    return s;
}

} // namespace

TEST(Prices, EachRemainderUsesItsOwnFactor) {
    // Stored price 10, rate 40: 10*40*1.2, 10*40/1.5, 10*40*0.8.
    const struct {
        std::int64_t id;
        const char* local;
        const char* euro;
    } cases[] = {{3, "480", "12"}, {4, "266.6667", "6.6667"}, {5, "320", "8"}};
    for (const auto& c : cases) {
        // With no group discount or flag and the view off, the bare factor result remains.
        // Dividing it by the rate gives the euro price: 266.6667 / 40 = 6.6667.
        const ProductPrices p = computeProductPrices(c.id, fx("10"), {}, {}, settings("40", false));
        EXPECT_EQ(p.local, fx(c.local)) << c.id;
        ASSERT_TRUE(p.euro.has_value());
        EXPECT_EQ(*p.euro, fx(c.euro)) << c.id;
    }
}

TEST(Prices, DiscountRules) {
    const struct {
        const char* name;
        DbValue groupDiscount;
        DbValue flagAction;
        bool view;
        const char* local;
    } cases[] = {
        // id 3, stored 100, rate 1, factor 1.2: undiscounted local price 120.
        {"group discount wins", Fixed4::fromInt(7), DbValue(), true, "111.6"},
        {"zero group falls back to customer", Fixed4::fromInt(0), DbValue(), true, "116.4"},
        {"negative group falls back to customer", fx("-2"), 0, true, "116.4"},
        {"missing group falls back to customer", DbValue(), DbValue(), true, "116.4"},
        {"special offer has no discount", Fixed4::fromInt(7), 1, true, "120"},
        {"discount view off", Fixed4::fromInt(7), 0, false, "120"},
    };
    for (const auto& c : cases) {
        // The customer discount is 3 % in all cases, so 120 - 3.60 = 116.4 marks the fallback and
        // 120 - 8.40 = 111.6 the group's 7 %. A flag of 1 or a view that is off leaves 120.
        const ProductPrices p = computeProductPrices(3, fx("100"), c.groupDiscount, c.flagAction,
                                                     settings("1", c.view, "3"));
        EXPECT_EQ(p.local, fx(c.local)) << c.name;
        EXPECT_EQ(*p.euro, fx(c.local)) << c.name; // rate 1: the euro price follows the discount
    }
}

TEST(Prices, DiscountAmountRoundsToCentsHalfToEven) {
    // A local price of 123.4567 (stored 123.4567, id 3, factor 1.2 -> rate chosen so that
    // stored*rate*factor = 123.4567) with 5 %: the amount 6.172835 becomes 6.17.
    PriceSettings s = settings("1", true, "5");
    // Factor 1 and rate 1 let 123.4567 reach the discount step unchanged.
    s.factors[0] = fx("1");
    const ProductPrices p = computeProductPrices(3, fx("123.4567"), {}, {}, s);
    EXPECT_EQ(p.local, fx("117.2867"));
    // 0.125 and 2.5 lie exactly halfway in binary and go down to the even digit; for 0.135 the
    // even digit is the upper one.
    EXPECT_EQ(roundHalfEven(0.125L, 2), fx("0.12"));
    EXPECT_EQ(roundHalfEven(0.135L, 2), fx("0.14"));
    EXPECT_EQ(roundHalfEven(2.5L, 0), fx("2"));
}

TEST(Prices, ZeroRateGivesZeroLocalAndNoEuro) {
    const ProductPrices p = computeProductPrices(4, fx("10"), {}, {}, settings("0", true, "3"));
    // Zero is a real price here: an empty local would fail this comparison. The euro price is
    // absent because it would be a division by the rate.
    EXPECT_EQ(p.local, Fixed4{});
    EXPECT_FALSE(p.euro.has_value());
}

TEST(Prices, ValuesAtTheColumnsLimitsGiveAPriceOrNoneButNeverGarbage) {
    // NUMERIC(18,4) holds up to 922337203685477.5807; factors 1.2 (id 3), 1.5 (id 4).
    const char* const max = "922337203685477.5807";
    const char* const min = "-922337203685477.5807";
    const struct {
        const char* name;
        std::int64_t id;
        const char* price;
        const char* rate;
        const char* customerDiscount;
        bool view;
        std::optional<const char*> local; // empty: no price
    } cases[] = {
        {"largest price, rate 1", 5, max, "1", "0", false, "737869762948382.0646"},
        {"divided", 4, "600000000000000", "1", "0", false, "400000000000000"},
        {"just fits", 3, "700000000000000", "1", "0", false, "840000000000000"},
        {"price times rate beyond the range", 3, "16000000000000", "50", "0", false, {}},
        {"largest price and rate", 3, max, max, "0", false, {}},
        {"smallest price, largest rate", 3, min, max, "0", false, {}},
        {"discount of the largest percentage", 3, "1", "1", max, true, "-11068046444224.53"},
        {"negative discount lifts the price beyond the range",
         3,
         "700000000000000",
         "1",
         "-10",
         true,
         {}},
        {"smallest discount", 3, "1", "1", min, true, "11068046444226.93"},
    };
    // In the case of 16000000000000 at rate 50 the product 800000000000000 still fits; factor 1.2
    // then takes it to 960000000000000, past the limit. In the -10 % case 840000000000000 fits,
    // but adding 84000000000000 does not.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProductPrices p = computeProductPrices(c.id, fx(c.price), {}, {},
                                                     settings(c.rate, c.view, c.customerDiscount));
        ASSERT_EQ(p.local.has_value(), c.local.has_value());
        if (c.local) {
            EXPECT_EQ(*p.local, fx(*c.local));
        }
        EXPECT_EQ(p.euro.has_value(), c.local.has_value());
    }
}

TEST(Prices, CalculatedFieldsOfAProductDataset) {
    vendra::test::CatalogueDatabase db;
    db.exec({"insert into groups (id_group, id_parent, name, discount) values (1, -1, 'G', 10)",
             "insert into products (id_product, name, id_group, price_retail, flag_action) "
             "values (3, 'A', 1, 100, 0)",
             "insert into products (id_product, name, id_group, price_retail, flag_action) "
             "values (6, 'B', 1, 100, 1)"});
    Dataset products("qryProducts", db.database);
    products.setSelectSql("select p.*, g.discount from products p left join groups g on "
                          "p.id_group = g.id_group order by p.id_product");
    products.addCalculatedField("PRICE_RETAIL_GRN", "#,###0.00");
    products.addCalculatedField("PRICE_RETAIL_EURO", "#,###0.00");
    PriceSettings s = settings("2", true);
    // The settings are captured by reference, so a later change to s reaches the handler without
    // installing it again.
    products.setCalcFieldsHandler([&](Dataset& d) { calculateProductRow(d, s); });
    products.open();
    // 100 * 2 * 1.2 = 240, less the group's 10 % = 216; 216 / 2 = 108. The second row has the
    // offer flag and stays at 240.
    EXPECT_EQ(products.value("PRICE_RETAIL_GRN").toFixed(), fx("216"));
    EXPECT_EQ(products.value("PRICE_RETAIL_EURO").toFixed(), fx("108"));
    products.next();
    EXPECT_EQ(products.value("PRICE_RETAIL_GRN").toFixed(), fx("240"));
    s.discountView = false;
    // Changing s does not by itself touch the calculated values; recalculate runs the handler
    // again, and the first row goes from 216 to 240.
    products.recalculate();
    products.first();
    EXPECT_EQ(products.value("PRICE_RETAIL_GRN").toFixed(), fx("240"));
}
