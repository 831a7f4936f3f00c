/*
 * Covers how a stored rate is found and used. The first tests build a rate table in memory, by
 * currency and then by day, and ask rate_on and rub_value about it; the later ones fill a database
 * and check that load_rates turns its text rows into the same kind of table. A failed lookup is an
 * empty optional, while a failed load is an error text.
 */
#include <gtest/gtest.h>

#include "cbr/rates.hpp"
#include "support/days.hpp"

namespace korvelin {
namespace {

// Dereferences the parse result unchecked, so it takes only literals known to be valid decimals.
Decimal dec(const char* text) { return *Decimal::parse(text); }
using testing::ymd;

cbr::CbrRates sample() {
    // The dollar has no rows from the 6th to the 8th; the lookups below rely on that gap.
    cbr::CbrRates rates;
    rates["USD"][ymd(2024, 1, 5)] = dec("90.5");    // Friday
    rates["USD"][ymd(2024, 1, 9)] = dec("91.25");   // Tuesday
    rates["KZT"][ymd(2024, 1, 5)] = dec("0.2001");
    return rates;
}

// The rouble needs no row: even an empty table and a day before all the others give 1. The day
// stays empty because no stored rate was used.
TEST(RateLookup, RoubleIsOneWithNoDayWhateverTheTable) {
    for (const cbr::CbrRates& rates : {cbr::CbrRates{}, sample()}) {
        auto rub = cbr::rate_on(rates, "RUB", ymd(1999, 1, 1));
        ASSERT_TRUE(rub);
        EXPECT_EQ(rub->rate, Decimal::from_int(1));
        EXPECT_FALSE(rub->day);
    }
}

TEST(RateLookup, TakesTheLatestStoredDayOnOrBeforeTheAskedDay) {
    struct Case {
        const char* currency;
        Day asked;
        const char* rate;  // nullptr: none
        Day taken;
    };
    // Only fills the field: cases without a rate leave the loop before taken is compared.
    const Day none{};
    const Case cases[] = {
        // Before the first day.
        {.currency = "USD", .asked = ymd(2024, 1, 4), .rate = nullptr, .taken = none},
        // The first day itself.
        {.currency = "USD", .asked = ymd(2024, 1, 5), .rate = "90.5", .taken = ymd(2024, 1, 5)},
        // Saturday → Friday.
        {.currency = "USD", .asked = ymd(2024, 1, 6), .rate = "90.5", .taken = ymd(2024, 1, 5)},
        // Monday after the holidays.
        {.currency = "USD", .asked = ymd(2024, 1, 8), .rate = "90.5", .taken = ymd(2024, 1, 5)},
        {.currency = "USD", .asked = ymd(2024, 1, 9), .rate = "91.25", .taken = ymd(2024, 1, 9)},
        // Months later still answers.
        {.currency = "USD", .asked = ymd(2024, 6, 20), .rate = "91.25", .taken = ymd(2024, 1, 9)},
        // Codes are exact.
        {.currency = "usd", .asked = ymd(2024, 1, 9), .rate = nullptr, .taken = none},
        // No rows.
        {.currency = "EUR", .asked = ymd(2024, 1, 9), .rate = nullptr, .taken = none},
        {.currency = "rub", .asked = ymd(2024, 1, 9), .rate = nullptr, .taken = none},
    };
    cbr::CbrRates rates = sample();
    for (const Case& c : cases) {
        auto rate = cbr::rate_on(rates, c.currency, c.asked);
        std::string where = std::string(c.currency) + " " + day::iso(c.asked);
        if (!c.rate) {
            EXPECT_FALSE(rate) << where;
            // There is nothing to dereference in an empty answer, so the remaining checks must be
            // skipped.
            continue;
        }
        ASSERT_TRUE(rate) << where;
        EXPECT_EQ(rate->rate, dec(c.rate)) << where;
        ASSERT_TRUE(rate->day) << where;
        EXPECT_EQ(*rate->day, c.taken) << where;
    }
}

TEST(RateLookup, RoubleValueIsRoundedToKopecksHalfToEven) {
    cbr::CbrRates rates;
    // This rate makes exact ties at the third decimal. Rounding half up would give 90.13 for one
    // dollar, and rounding half down would give 270.37 for three, so the two checks together pin
    // half to even.
    rates["USD"][ymd(2024, 1, 5)] = dec("90.125");
    rates["KZT"][ymd(2024, 1, 5)] = dec("0.2001");
    EXPECT_EQ(cbr::rub_value(rates, "USD", dec("1"), ymd(2024, 1, 6))->to_string(), "90.12");   // .125 → .12
    EXPECT_EQ(cbr::rub_value(rates, "USD", dec("3"), ymd(2024, 1, 6))->to_string(), "270.38");  // .375 → .38
    // The product is -902.15125, which is no tie and rounds to the nearer kopeck.
    EXPECT_EQ(cbr::rub_value(rates, "USD", dec("-10.01"), ymd(2024, 1, 5))->to_string(), "-902.15");
    EXPECT_EQ(cbr::rub_value(rates, "KZT", dec("12500"), ymd(2024, 1, 5))->to_string(), "2501.25");
    EXPECT_EQ(cbr::rub_value(rates, "RUB", dec("15.50"), ymd(2024, 1, 5))->to_string(), "15.50");
    // Without a usable rate there is no value at all, rather than a zero that could be added to a
    // sum.
    EXPECT_FALSE(cbr::rub_value(rates, "USD", dec("1"), ymd(2024, 1, 4)));
    EXPECT_FALSE(cbr::rub_value(rates, "EUR", dec("1"), ymd(2024, 1, 5)));
}

}  // namespace
}  // namespace korvelin

#include "cbr_db.hpp"

namespace korvelin {
namespace {

TEST(RateLookupLoad, EmptyOrMissingTableLoadsNoRates) {
    testing::CbrDb fresh;
    auto rates = cbr::load_rates(fresh.db);
    ASSERT_TRUE(rates) << rates.error();
    EXPECT_TRUE(rates->empty());
    auto rub = cbr::rate_on(*rates, "RUB", ymd(2024, 1, 5));
    ASSERT_TRUE(rub);
    EXPECT_EQ(rub->rate, Decimal::from_int(1));
    EXPECT_FALSE(rub->day);

    testing::TempDir dir;
    // The second half of the test: a database from before the rate table existed loads as empty,
    // just like a new one.
    testing::make_db_at_version(dir / "old.db", 1);
    auto old = testing::open_plain(dir / "old.db");
    auto none = cbr::load_rates(old);
    ASSERT_TRUE(none) << none.error();
    EXPECT_TRUE(none->empty());
}

TEST(RateLookupLoad, ReadsPlainAndScientificText) {
    testing::CbrDb t;
    // Scientific notation must be read by value: 1.2E2 is 120.
    t.put_rate("USD", "2024-01-05", "1.2E2");
    t.put_rate("USD", "2024-01-09", "91.25");
    t.put_rate("KZT", "2024-01-05", "0.2001");
    auto rates = cbr::load_rates(t.db);
    ASSERT_TRUE(rates) << rates.error();
    // The size counts currencies, not rows: three rows make two entries.
    EXPECT_EQ(rates->size(), 2u);
    EXPECT_EQ(rates->at("USD").at(ymd(2024, 1, 5)), Decimal::from_int(120));
    EXPECT_EQ(rates->at("USD").at(ymd(2024, 1, 9)), dec("91.25"));
    auto saturday = cbr::rate_on(*rates, "USD", ymd(2024, 1, 6));
    ASSERT_TRUE(saturday);
    EXPECT_EQ(saturday->rate, Decimal::from_int(120));
    EXPECT_EQ(*saturday->day, ymd(2024, 1, 5));
}

TEST(RateLookupLoad, OneBadRowFailsTheWholeLoad) {
    struct Case {
        const char* setup;
        const char* error_start;
    };
    // The cases are a rate that is not a number, a day that is not in the calendar, a blob where
    // text is expected, and a day in the wrong format after a good row. The last shows that rows
    // already read do not rescue the load.
    for (Case c : {Case{"INSERT INTO cbr_rate VALUES ('USD', '2024-01-05', 'abc')", "курс ЦБ USD 2024-01-05: "},
                   Case{"INSERT INTO cbr_rate VALUES ('USD', '2024-02-30', '90')", "не дата 2024-02-30: "},
                   Case{"INSERT INTO cbr_rate VALUES ('USD', '2024-01-05', X'3930')", "база: "},
                   Case{"INSERT INTO cbr_rate VALUES ('USD', '2024-01-05', '90');"
                        "INSERT INTO cbr_rate VALUES ('EUR', '5.1.2024', '90')",
                        "не дата 5.1.2024: "}}) {
        // A new database for each case keeps one bad row from failing the next case.
        testing::CbrDb t;
        testing::exec_sql(t.db, c.setup);
        auto rates = cbr::load_rates(t.db);
        ASSERT_FALSE(rates) << c.setup;
        // Only the start is compared, so the detail after the colon may change freely.
        EXPECT_TRUE(rates.error().starts_with(c.error_start)) << rates.error();
    }
}

}  // namespace
}  // namespace korvelin
