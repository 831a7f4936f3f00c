#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ledger/report.hpp"
#include "support/days.hpp"

namespace korvelin {
namespace {

Decimal dec(std::string_view text) { return Decimal::parse(text).value(); }
using testing::january;

ledger::LedgerOp op(std::string currency, std::string_view amount, Day date = january(10)) {
    ledger::LedgerOp out;
    out.currency = std::move(currency);
    out.amount = dec(amount);
    out.date = out.book_date = date;
    return out;
}

struct RoubleValue : ::testing::Test {
    RoubleValue() {
        book.rates["USD"][january(5)] = dec("0.1");
        book.rates["EUR"][january(10)] = dec("100.5");
    }
    ledger::Book book;
};

TEST_F(RoubleValue, RoubleAmountIsReturnedUnchanged) {
    // Not even rounded: the amount is the value.
    const auto value = ledger::amount_rub(book, op("RUB", "-1500.125"));
    ASSERT_TRUE(value);
    EXPECT_EQ(value->to_string(), "-1500.125");
}

TEST_F(RoubleValue, BankRoubleFigureWinsWithTheSignOfTheAmount) {
    auto spent = op("USD", "-100.00");
    spent.op_currency = "RUB";
    spent.op_amount = dec("9000.00");
    EXPECT_EQ(ledger::amount_rub(book, spent), dec("-9000.00"));

    auto received = op("USD", "100.00");
    received.op_currency = "RUB";
    received.op_amount = dec("-9000.00");  // the magnitude counts, not the stored sign
    EXPECT_EQ(ledger::amount_rub(book, received), dec("9000.00"));

    // A figure in another currency is no rouble figure: the rate decides.
    auto other = op("USD", "-100.00");
    other.op_currency = "EUR";
    other.op_amount = dec("91.00");
    EXPECT_EQ(ledger::amount_rub(book, other), dec("-10.00"));
}

TEST_F(RoubleValue, ProductIsRoundedHalfToEven) {
    struct Case {
        std::string_view amount;
        std::string_view rub;
    };
    for (const Case& c : {Case{"1.25", "0.12"}, Case{"1.35", "0.14"}, Case{"-1.25", "-0.12"},
                          Case{"-1.35", "-0.14"}, Case{"1.26", "0.13"}}) {
        const auto value = ledger::amount_rub(book, op("USD", c.amount));
        ASSERT_TRUE(value) << c.amount;
        EXPECT_EQ(value->to_string(), c.rub) << c.amount;
    }
}

TEST_F(RoubleValue, RateOfTheOperationDateNotTheBookDate) {
    auto late = op("EUR", "2.00", january(9));
    late.book_date = january(11);  // posted after the first stored EUR day, made before it
    EXPECT_EQ(ledger::amount_rub(book, late), std::nullopt);
    late.date = january(12);  // a later day takes the latest earlier rate
    EXPECT_EQ(ledger::amount_rub(book, late), dec("201.00"));
}

TEST_F(RoubleValue, NoRateGivesNoValue) {
    EXPECT_EQ(ledger::amount_rub(book, op("USD", "10.00", january(4))), std::nullopt);
    EXPECT_EQ(ledger::amount_rub(book, op("KZT", "10.00")), std::nullopt);
    EXPECT_EQ(ledger::amount_rub(book, op("usd", "10.00")), std::nullopt);
}

TEST_F(RoubleValue, OverrideMapWinsOverTheStoredRate) {
    const ledger::RateOverrides overrides{{"USD", dec("92.5")}, {"KZT", dec("0.2")}};
    EXPECT_EQ(ledger::amount_rub(book, op("USD", "-10.00"), overrides), dec("-925.00"));
    // A currency without any stored rate gets one from the map.
    EXPECT_EQ(ledger::amount_rub(book, op("KZT", "10.00"), overrides), dec("2.00"));
    // Currencies not in the map keep the central bank's rate.
    EXPECT_EQ(ledger::amount_rub(book, op("EUR", "2.00"), overrides), dec("201.00"));
    // Neither roubles nor the bank's own rouble figure are revalued.
    const ledger::RateOverrides rub_too{{"RUB", dec("2")}, {"USD", dec("1")}};
    EXPECT_EQ(ledger::amount_rub(book, op("RUB", "10.00"), rub_too), dec("10.00"));
    auto figured = op("USD", "-100.00");
    figured.op_currency = "RUB";
    figured.op_amount = dec("9000.00");
    EXPECT_EQ(ledger::amount_rub(book, figured, rub_too), dec("-9000.00"));
}

}  // namespace
}  // namespace korvelin
