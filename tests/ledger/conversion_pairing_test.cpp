/*
 * Checks how the legs of a currency exchange are linked to each other. Each case lists short legs,
 * which make_ops turns into ledger operations. pair_conversions then writes the partners into
 * those operations, and expected_partners gives the partner that each id should end with. Two ways
 * of linking are tried: a rate stated in the text of the arriving leg, and the rouble value of
 * both legs at the central bank's rates. The separate tests at the end call rate_pairs directly,
 * or prepare a leg that already has a partner.
 */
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

// One side of an exchange in the shortest form a case can state. The sign of the amount gives the
// direction: minus leaves the account, plus arrives. The part of the account before the slash is
// the bank, which decides the cases that set alfa against t-bank. Designated initializers must
// follow the order of the fields here, so a new field belongs where the existing cases still
// compile.
struct Leg {
    std::string account;
    std::string amount;
    std::string currency;
    std::string text = "";
    unsigned day = 10;  // of January 2024, book day and operation day alike
    statement::OpKind kind = statement::OpKind::conversion;
};

struct ConversionCase {
    // Becomes the last part of the test's name, so it must be unique in the suite and hold nothing
    // but letters, digits and underscores, as GoogleTest demands.
    std::string name;
    std::vector<Leg> legs;
    // The order inside a pair does not matter, since expected_partners records both directions:
    // {2, 3} expects leg 2 to name 3 and leg 3 to name 2. A leg left out of the list is expected
    // to have no partner.
    std::vector<std::pair<int, int>> pairs;  // 1-based places in `legs`
};

using testing::january;

// The central bank's rates of the cases: USD 100, KZT 0.2, a made-up XXX valued at 0.
cbr::CbrRates case_rates() {
    // The rates are dated 1 January while the legs fall on the 10th or 11th, so a case links by
    // value only if the latest earlier rate is used. At these rates 100.00 USD is worth 10000
    // roubles and 10000.00 KZT is worth 2000. EUR must stay out of the table: the stated-rate
    // cases and RoubleValueNeedsARate depend on its having no value.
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
        // Ids start at 1 and follow the order of the legs, which makes them equal to the places
        // used in ConversionCase::pairs and to the indexes of expected_partners.
        op.id = static_cast<std::int64_t>(ops.size()) + 1;
        op.account = SharedText(leg.account);
        op.contract = SharedText("договор " + leg.account);
        op.currency = leg.currency;
        // Both dates get the same day, so no case here tells a match by book day from a match by
        // operation day.
        op.book_date = op.date = january(leg.day);
        op.amount = Decimal::parse(leg.amount).value();
        op.text = SharedText(leg.text);
        op.kind_text = SharedText(statement::op_kind_text(leg.kind));
        op.kind = leg.kind;
        // Legs of another kind keep the group a new LedgerOp starts with. StatedRateNeedsTheKind
        // and OutsideTheGroupNever use transfer_out for this: the amounts would fit, yet the leg
        // is no candidate.
        if (leg.kind == statement::OpKind::conversion || leg.kind == statement::OpKind::own_transfer)
            op.group = OpGroup::conversion;
        ops.push_back(std::move(op));
    }
    return ops;
}

class ConversionPairingCases : public ::testing::TestWithParam<ConversionCase> {};

// Runs one case through the whole pairing and compares every leg, so a link that should not exist
// fails the case just as a missing one does.
TEST_P(ConversionPairingCases, LinksTheExpectedLegs) {
    const ConversionCase& c = GetParam();
    std::vector<LedgerOp> ops = make_ops(c.legs);
    ledger::fx_pair::pair_conversions(ops, case_rates());
    // The list has one slot more than there are legs, because slot 0 stands for no id. That lets
    // op.id index it directly below.
    const auto partner = testing::expected_partners(ops.size(), c.pairs);
    for (const LedgerOp& op : ops) {
        SCOPED_TRACE("нога " + std::to_string(op.id));
        EXPECT_EQ(op.pair, partner[op.id]);
    }
    // Pairing touches nothing but the partner.
    const std::vector<LedgerOp> fresh = make_ops(c.legs);
    for (std::size_t i = 0; i < ops.size(); ++i) EXPECT_EQ(ops[i].group, fresh[i].group);
}

// At the stated 92.5, 100.00 EUR makes 9250.00 roubles: 9342.00 is 92 off and within one percent,
// 9344.00 is 94 off and beyond it. By value, 109.00 USD is 10900 against 10000 and links, while
// 112.00 USD is 11200 and does not. 0.06 USD is 6 roubles against 5, far over ten percent, but the
// difference of one rouble is allowed. In StatedRateBeforeRoubleValue the rate 80 gives 8000 and
// picks leg 2, although leg 1 equals the central bank's value exactly.
INSTANTIATE_TEST_SUITE_P(
    ConversionPairing, ConversionPairingCases,
    ::testing::Values(
        // Stated rates: EUR has no central-bank rate, so only the stated one can link.
        ConversionCase{.name = "StatedRatePurchase",
                       .legs = {{.account = "t-bank/rub", .amount = "-9250.00", .currency = "RUB"},
                                {.account = "t-bank/eur", .amount = "100.00", .currency = "EUR",
                                 .text = "Зачисление купленной валюты EUR по курсу 92.5"}},
                       .pairs = {{1, 2}}},
        ConversionCase{.name = "StatedRateSale",
                       .legs = {{.account = "t-bank/eur", .amount = "-100.00", .currency = "EUR"},
                                {.account = "t-bank/rub", .amount = "9250.00", .currency = "RUB",
                                 .text = "Зачисление проданной валюты EUR по курсу 92.5"}},
                       .pairs = {{1, 2}}},
        ConversionCase{.name = "StatedRateAcrossBanks",
                       .legs = {{.account = "alfa/rub", .amount = "-9250.00", .currency = "RUB", .day = 10,
                                 .kind = statement::OpKind::own_transfer},
                                {.account = "t-bank/eur", .amount = "100.00", .currency = "EUR",
                                 .text = "по курсу 92.5", .day = 10, .kind = statement::OpKind::own_transfer}},
                       .pairs = {{1, 2}}},
        ConversionCase{.name = "StatedRateWithinOnePercent",
                       .legs = {{.account = "t-bank/rub", .amount = "-9342.00", .currency = "RUB"},
                                {.account = "t-bank/eur", .amount = "100.00", .currency = "EUR",
                                 .text = "по курсу 92.5"}},
                       .pairs = {{1, 2}}},
        ConversionCase{.name = "StatedRateMissedByOnePercent",
                       .legs = {{.account = "t-bank/rub", .amount = "-9344.00", .currency = "RUB"},
                                {.account = "t-bank/eur", .amount = "100.00", .currency = "EUR",
                                 .text = "по курсу 92.5"}},
                       .pairs = {}},
        ConversionCase{.name = "RateOnLeavingLegIgnored",
                       .legs = {{.account = "t-bank/rub", .amount = "-9250.00", .currency = "RUB",
                                 .text = "Покупка по курсу 92.5"},
                                {.account = "t-bank/eur", .amount = "100.00", .currency = "EUR"}},
                       .pairs = {}},
        ConversionCase{.name = "StatedRateNeedsTheKind",
                       .legs = {{.account = "t-bank/rub", .amount = "-9250.00", .currency = "RUB", .day = 10,
                                 .kind = statement::OpKind::transfer_out},
                                {.account = "t-bank/eur", .amount = "100.00", .currency = "EUR",
                                 .text = "по курсу 92.5"}},
                       .pairs = {}},
        // A stated rate far from the central bank's still wins over the rouble value.
        ConversionCase{.name = "StatedRateBeforeRoubleValue",
                       .legs = {{.account = "t-bank/rub", .amount = "-10000.00", .currency = "RUB"},
                                {.account = "t-bank/rub", .amount = "-8000.00", .currency = "RUB"},
                                {.account = "t-bank/usd", .amount = "100.00", .currency = "USD", .text = "по курсу 80"}},
                       .pairs = {{2, 3}}},
        // Rouble values at USD 100.
        ConversionCase{.name = "RoubleValueWithinTenPercent",
                       .legs = {{.account = "t-bank/rub", .amount = "-10000.00", .currency = "RUB"},
                                {.account = "t-bank/usd", .amount = "109.00", .currency = "USD"}},
                       .pairs = {{1, 2}}},
        ConversionCase{.name = "RoubleValueTwelvePercentApart",
                       .legs = {{.account = "t-bank/rub", .amount = "-10000.00", .currency = "RUB"},
                                {.account = "t-bank/usd", .amount = "112.00", .currency = "USD"}},
                       .pairs = {}},
        ConversionCase{.name = "RoubleValueWithinOneRouble",
                       .legs = {{.account = "t-bank/rub", .amount = "-5.00", .currency = "RUB"},
                                {.account = "t-bank/usd", .amount = "0.06", .currency = "USD"}},
                       .pairs = {{1, 2}}},
        ConversionCase{.name = "RoubleValueOtherBankNever",
                       .legs = {{.account = "alfa/rub", .amount = "-10000.00", .currency = "RUB"},
                                {.account = "t-bank/usd", .amount = "100.00", .currency = "USD"}},
                       .pairs = {}},
        ConversionCase{.name = "RoubleValueOtherBookDayNever",
                       .legs = {{.account = "t-bank/rub", .amount = "-10000.00", .currency = "RUB", .day = 10},
                                {.account = "t-bank/usd", .amount = "100.00", .currency = "USD", .day = 11}},
                       .pairs = {}},
        ConversionCase{.name = "RoubleValueNeedsARate",
                       .legs = {{.account = "t-bank/rub", .amount = "-10000.00", .currency = "RUB"},
                                {.account = "t-bank/eur", .amount = "100.00", .currency = "EUR"}},
                       .pairs = {}},
        ConversionCase{.name = "SameCurrencyNever",
                       .legs = {{.account = "t-bank/rub", .amount = "-10000.00", .currency = "RUB"},
                                {.account = "t-bank/rub2", .amount = "10000.00", .currency = "RUB"}},
                       .pairs = {}},
        ConversionCase{.name = "OutsideTheGroupNever",
                       .legs = {{.account = "t-bank/rub", .amount = "-10000.00", .currency = "RUB", .day = 10,
                                 .kind = statement::OpKind::transfer_out},
                                {.account = "t-bank/usd", .amount = "100.00", .currency = "USD"}},
                       .pairs = {}},
        ConversionCase{.name = "CloserValueWins",
                       .legs = {{.account = "t-bank/rub", .amount = "-10000.00", .currency = "RUB"},
                                {.account = "t-bank/usd", .amount = "105.00", .currency = "USD"},
                                {.account = "t-bank/usd", .amount = "101.00", .currency = "USD"}},
                       .pairs = {{1, 3}}},
        ConversionCase{.name = "EqualDifferenceGoesToEarlierLeg",
                       .legs = {{.account = "t-bank/rub", .amount = "-10000.00", .currency = "RUB"},
                                {.account = "t-bank/usd", .amount = "101.00", .currency = "USD"},
                                {.account = "t-bank/usd", .amount = "99.00", .currency = "USD"},
                                {.account = "t-bank/usd", .amount = "101.00", .currency = "USD"}},
                       .pairs = {{1, 2}}},
        ConversionCase{.name = "TwoLegsPerBankAndDay",
                       .legs = {{.account = "t-bank/rub", .amount = "-10000.00", .currency = "RUB"},
                                {.account = "t-bank/rub", .amount = "-2000.00", .currency = "RUB"},
                                {.account = "t-bank/kzt", .amount = "10000.00", .currency = "KZT"},
                                {.account = "t-bank/usd", .amount = "100.00", .currency = "USD"}},
                       .pairs = {{1, 4}, {2, 3}}},
        // Both legs are worth nothing: no division by zero, and they are as close as can be.
        ConversionCase{.name = "TwoLegsValuedZero",
                       .legs = {{.account = "t-bank/xxx", .amount = "-100.00", .currency = "XXX"},
                                {.account = "t-bank/yyy", .amount = "50.00", .currency = "YYY"}},
                       .pairs = {{1, 2}}}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return info.param.name; });

// The first leg also carries a rate, but it leaves the account, so its text must add no pair. The
// other amounts fit 92.5 exactly: 100.00 × 92.5 = 9250.00 and 2.00 × 92.5 = 185.00. The second leg
// is in USD, whose central-bank rate is 100 in the cases above; rate_pairs is given no such table
// and goes by the text.
TEST(ConversionPairingRates, StatedRatePairsReadOnlyArrivingLegs) {
    const std::vector<LedgerOp> ops = make_ops({{.account = "t-bank/rub", .amount = "-9250.00", .currency = "RUB",
                                                 .text = "по курсу 92.5"},
                                                {.account = "t-bank/usd", .amount = "100.00", .currency = "USD",
                                                 .text = "по курсу 92.5"},
                                                {.account = "t-bank/rub", .amount = "-185.00", .currency = "RUB"},
                                                {.account = "t-bank/eur", .amount = "2.00", .currency = "EUR",
                                                 .text = "по курсу 92.5"}});
    const auto found = ledger::rates::rate_pairs(ops);
    // These are positions in ops counted from 0, unlike the ids and the places in
    // ConversionCase::pairs, which count from 1.
    EXPECT_EQ(found, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 1}, {2, 3}}));
    // rate_pairs reports its finds and leaves the operations alone; the partners are written by
    // pair_conversions.
    for (const LedgerOp& op : ops) EXPECT_FALSE(op.pair);
}

// Two texts that have the wording of a rate but give no usable number: one far too large, one
// written in digits other than 0 to 9. Neither may raise an error or link a leg.
TEST(ConversionPairingRates, UnreadableOrHugeRateLinksNothing) {
    std::vector<LedgerOp> ops = make_ops({{.account = "t-bank/rub", .amount = "-9250.00", .currency = "RUB"},
                                          {.account = "t-bank/eur", .amount = "100.00", .currency = "EUR",
                                           .text = "по курсу 9999999999999999999999999999999"},
                                          {.account = "t-bank/eur", .amount = "100.00", .currency = "EUR",
                                           .text = "по курсу ٩٢"}});
    EXPECT_TRUE(ledger::rates::rate_pairs(ops).empty());
    // The full pairing must find nothing either. The legs are in EUR, which case_rates leaves out,
    // so the rouble value cannot link them in place of the stated rate.
    ledger::fx_pair::pair_conversions(ops, case_rates());
    for (const LedgerOp& op : ops) EXPECT_FALSE(op.pair);
}

// The two legs would match exactly by value, 100.00 USD at 100 being 10000 roubles, so only the
// partner set beforehand keeps them apart.
TEST(ConversionPairingRates, LinkedLegKeepsItsPartner) {
    std::vector<LedgerOp> ops = make_ops({{.account = "t-bank/rub", .amount = "-10000.00", .currency = "RUB"},
                                          {.account = "t-bank/usd", .amount = "100.00", .currency = "USD"}});
    // No operation here has the id 77. An existing partner counts even when it lies outside the
    // list: the leg keeps it, and the other leg must not be linked to it from one side.
    ops[1].pair = 77;
    ledger::fx_pair::pair_conversions(ops, case_rates());
    EXPECT_FALSE(ops[0].pair);
    EXPECT_EQ(ops[1].pair, 77);
}

}  // namespace
}  // namespace korvelin
