#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ledger/fx_pair.hpp"
#include "partners.hpp"
#include "support/days.hpp"

namespace korvelin {
namespace {

using ledger::LedgerOp;
using ledger::OpGroup;
using ledger::SharedText;

struct Leg {
    std::string account;
    std::string amount;
    std::string currency;
    std::string text = "";
    unsigned day = 10;  // of January 2024, book day and operation day alike
    std::string kind = "conversion";
};

struct ConversionCase {
    std::string name;
    std::vector<Leg> legs;
    std::vector<std::pair<int, int>> pairs;  // 1-based places in `legs`
};

using testing::january;

// The central bank's rates of the cases: USD 100, KZT 0.2, a made-up XXX valued at 0.
cbr::CbrRates case_rates() {
    cbr::CbrRates rates;
    rates["USD"][january(1)] = Decimal::from_int(100);
    rates["KZT"][january(1)] = Decimal::parse("0.2").value();
    rates["XXX"][january(1)] = Decimal();
    rates["YYY"][january(1)] = Decimal();
    return rates;
}

// Classified legs: kinds conversion and own_transfer are in "конвертация" already.
std::vector<LedgerOp> make_ops(const std::vector<Leg>& legs) {
    std::vector<LedgerOp> ops;
    for (const Leg& leg : legs) {
        LedgerOp op;
        op.id = static_cast<std::int64_t>(ops.size()) + 1;
        op.account = SharedText(leg.account);
        op.contract = SharedText("договор " + leg.account);
        op.currency = leg.currency;
        op.book_date = op.date = january(leg.day);
        op.amount = Decimal::parse(leg.amount).value();
        op.text = SharedText(leg.text);
        op.kind = SharedText(leg.kind);
        if (leg.kind == "conversion" || leg.kind == "own_transfer") op.group = OpGroup::conversion;
        ops.push_back(std::move(op));
    }
    return ops;
}

class ConversionPairingCases : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ConversionPairingCases, LinksTheExpectedLegs) {
    const ConversionCase& c = GetParam();
    std::vector<LedgerOp> ops = make_ops(c.legs);
    ledger::fx_pair::pair_conversions(ops, case_rates());
    const auto partner = testing::expected_partners(ops.size(), c.pairs);
    for (const LedgerOp& op : ops) {
        SCOPED_TRACE("нога " + std::to_string(op.id));
        EXPECT_EQ(op.pair, partner[op.id]);
    }
    // Pairing touches nothing but the partner.
    const std::vector<LedgerOp> fresh = make_ops(c.legs);
    for (std::size_t i = 0; i < ops.size(); ++i) EXPECT_EQ(ops[i].group, fresh[i].group);
}

INSTANTIATE_TEST_SUITE_P(
    ConversionPairing, ConversionPairingCases,
    ::testing::Values(
        // Stated rates: EUR has no central-bank rate, so only the stated one can link.
        ConversionCase{"StatedRatePurchase",
                       {{"t-bank/rub", "-9250.00", "RUB"},
                        {"t-bank/eur", "100.00", "EUR", "Зачисление купленной валюты EUR по курсу 92.5"}},
                       {{1, 2}}},
        ConversionCase{"StatedRateSale",
                       {{"t-bank/eur", "-100.00", "EUR"},
                        {"t-bank/rub", "9250.00", "RUB", "Зачисление проданной валюты EUR по курсу 92.5"}},
                       {{1, 2}}},
        ConversionCase{"StatedRateAcrossBanks",
                       {{"alfa/rub", "-9250.00", "RUB", "", 10, "own_transfer"},
                        {"t-bank/eur", "100.00", "EUR", "по курсу 92.5", 10, "own_transfer"}},
                       {{1, 2}}},
        ConversionCase{"StatedRateWithinOnePercent",
                       {{"t-bank/rub", "-9342.00", "RUB"}, {"t-bank/eur", "100.00", "EUR", "по курсу 92.5"}},
                       {{1, 2}}},
        ConversionCase{"StatedRateMissedByOnePercent",
                       {{"t-bank/rub", "-9344.00", "RUB"}, {"t-bank/eur", "100.00", "EUR", "по курсу 92.5"}},
                       {}},
        ConversionCase{"RateOnLeavingLegIgnored",
                       {{"t-bank/rub", "-9250.00", "RUB", "Покупка по курсу 92.5"}, {"t-bank/eur", "100.00", "EUR"}},
                       {}},
        ConversionCase{"StatedRateNeedsTheKind",
                       {{"t-bank/rub", "-9250.00", "RUB", "", 10, "transfer_out"},
                        {"t-bank/eur", "100.00", "EUR", "по курсу 92.5"}},
                       {}},
        // A stated rate far from the central bank's still wins over the rouble value.
        ConversionCase{"StatedRateBeforeRoubleValue",
                       {{"t-bank/rub", "-10000.00", "RUB"},
                        {"t-bank/rub", "-8000.00", "RUB"},
                        {"t-bank/usd", "100.00", "USD", "по курсу 80"}},
                       {{2, 3}}},
        // Rouble values at USD 100.
        ConversionCase{"RoubleValueWithinTenPercent",
                       {{"t-bank/rub", "-10000.00", "RUB"}, {"t-bank/usd", "109.00", "USD"}},
                       {{1, 2}}},
        ConversionCase{"RoubleValueTwelvePercentApart",
                       {{"t-bank/rub", "-10000.00", "RUB"}, {"t-bank/usd", "112.00", "USD"}},
                       {}},
        ConversionCase{"RoubleValueWithinOneRouble",
                       {{"t-bank/rub", "-5.00", "RUB"}, {"t-bank/usd", "0.06", "USD"}},
                       {{1, 2}}},
        ConversionCase{"RoubleValueOtherBankNever",
                       {{"alfa/rub", "-10000.00", "RUB"}, {"t-bank/usd", "100.00", "USD"}},
                       {}},
        ConversionCase{"RoubleValueOtherBookDayNever",
                       {{"t-bank/rub", "-10000.00", "RUB", "", 10}, {"t-bank/usd", "100.00", "USD", "", 11}},
                       {}},
        ConversionCase{"RoubleValueNeedsARate",
                       {{"t-bank/rub", "-10000.00", "RUB"}, {"t-bank/eur", "100.00", "EUR"}},
                       {}},
        ConversionCase{"SameCurrencyNever",
                       {{"t-bank/rub", "-10000.00", "RUB"}, {"t-bank/rub2", "10000.00", "RUB"}},
                       {}},
        ConversionCase{"OutsideTheGroupNever",
                       {{"t-bank/rub", "-10000.00", "RUB", "", 10, "transfer_out"}, {"t-bank/usd", "100.00", "USD"}},
                       {}},
        ConversionCase{"CloserValueWins",
                       {{"t-bank/rub", "-10000.00", "RUB"},
                        {"t-bank/usd", "105.00", "USD"},
                        {"t-bank/usd", "101.00", "USD"}},
                       {{1, 3}}},
        ConversionCase{"EqualDifferenceGoesToEarlierLeg",
                       {{"t-bank/rub", "-10000.00", "RUB"},
                        {"t-bank/usd", "101.00", "USD"},
                        {"t-bank/usd", "99.00", "USD"},
                        {"t-bank/usd", "101.00", "USD"}},
                       {{1, 2}}},
        ConversionCase{"TwoLegsPerBankAndDay",
                       {{"t-bank/rub", "-10000.00", "RUB"},
                        {"t-bank/rub", "-2000.00", "RUB"},
                        {"t-bank/kzt", "10000.00", "KZT"},
                        {"t-bank/usd", "100.00", "USD"}},
                       {{1, 4}, {2, 3}}},
        // Both legs are worth nothing: no division by zero, and they are as close as can be.
        ConversionCase{"TwoLegsValuedZero",
                       {{"t-bank/xxx", "-100.00", "XXX"}, {"t-bank/yyy", "50.00", "YYY"}},
                       {{1, 2}}}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return info.param.name; });

TEST(ConversionPairingRates, StatedRatePairsReadOnlyArrivingLegs) {
    const std::vector<LedgerOp> ops = make_ops({{"t-bank/rub", "-9250.00", "RUB", "по курсу 92.5"},
                                                {"t-bank/usd", "100.00", "USD", "по курсу 92.5"},
                                                {"t-bank/rub", "-185.00", "RUB"},
                                                {"t-bank/eur", "2.00", "EUR", "по курсу 92.5"}});
    const auto found = ledger::rates::rate_pairs(ops);
    EXPECT_EQ(found, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 1}, {2, 3}}));
    for (const LedgerOp& op : ops) EXPECT_FALSE(op.pair);
}

TEST(ConversionPairingRates, UnreadableOrHugeRateLinksNothing) {
    std::vector<LedgerOp> ops = make_ops({{"t-bank/rub", "-9250.00", "RUB"},
                                          {"t-bank/eur", "100.00", "EUR", "по курсу 9999999999999999999999999999999"},
                                          {"t-bank/eur", "100.00", "EUR", "по курсу ٩٢"}});
    EXPECT_TRUE(ledger::rates::rate_pairs(ops).empty());
    ledger::fx_pair::pair_conversions(ops, case_rates());
    for (const LedgerOp& op : ops) EXPECT_FALSE(op.pair);
}

TEST(ConversionPairingRates, LinkedLegKeepsItsPartner) {
    std::vector<LedgerOp> ops = make_ops({{"t-bank/rub", "-10000.00", "RUB"}, {"t-bank/usd", "100.00", "USD"}});
    ops[1].pair = 77;
    ledger::fx_pair::pair_conversions(ops, case_rates());
    EXPECT_FALSE(ops[0].pair);
    EXPECT_EQ(ops[1].pair, 77);
}

}  // namespace
}  // namespace korvelin
