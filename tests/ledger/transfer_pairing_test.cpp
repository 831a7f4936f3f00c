/*
 * Checks how ledger::pairs links the outgoing and incoming sides of one transfer between accounts.
 * A table of cases lists a few legs and the id pairs expected from them; make_ops() turns the legs
 * into operations, pair_transfers() links them in place, and expect_pairs() then looks at every
 * operation, so an unwanted link fails as surely as a missing one. Two separate tests cover what
 * the table does not show: that the result does not depend on the ids, and in which order the
 * fields of a candidate's score are compared.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ledger/pairs.hpp"
#include "partners.hpp"

namespace korvelin {
namespace {

using ledger::LedgerOp;
using ledger::OpGroup;
using ledger::SharedText;

// One operation of a case. The sign of the amount gives the direction: negative is money going
// out, positive is money coming in.
struct Leg {
    std::string account;  // "<банк>/<счёт>"; the contract is the account's own
    unsigned day = 1;     // of January 2024
    std::string amount;
    std::string currency = "RUB";
    // False leaves the operation in the ledger but out of the index list given to
    // pair_transfers(), so it must stay unlinked.
    bool candidate = true;
};

// The expected pairs must be complete: an operation whose id is not listed is expected to have no
// partner and OpGroup::none.
struct PairingCase {
    // Becomes the last part of the test's name, so googletest needs it unique within the suite and
    // free of spaces and hyphens.
    std::string name;
    std::vector<Leg> legs;
    std::vector<std::pair<int, int>> pairs;  // ids, which are the 1-based places in `legs`
};

// Keeps the order of the legs, so leg i becomes ops[i] with id i + 1. The contract is made from
// the account, which means that two legs with the same account also share a contract;
// SameContractNever depends on that.
std::vector<LedgerOp> make_ops(const std::vector<Leg>& legs) {
    std::vector<LedgerOp> ops;
    for (const Leg& leg : legs) {
        LedgerOp op;
        // Taken before push_back(), so the first operation gets id 0 + 1 = 1.
        op.id = static_cast<std::int64_t>(ops.size()) + 1;
        op.account = SharedText(leg.account);
        op.contract = SharedText("договор " + leg.account);
        op.currency = leg.currency;
        op.book_date = op.date = day::from_ymd(2024, 1, leg.day);
        op.amount = Decimal::parse(leg.amount).value();
        // Distinct for each operation, so that two legs with equal account, day and amount, as in
        // EveryMatchPaired, still differ.
        op.fp = SharedText("fp" + std::to_string(op.id));
        ops.push_back(std::move(op));
    }
    return ops;
}

// Each pair linked both ways in "перевод"; every other operation untouched.
void expect_pairs(const std::vector<LedgerOp>& ops, const std::vector<std::pair<int, int>>& pairs) {
    // The result is indexed by id, not by position, so the ids must be the ones make_ops() gave
    // out.
    const auto partner = testing::expected_partners(ops.size(), pairs);
    for (const LedgerOp& op : ops) {
        SCOPED_TRACE("операция " + std::to_string(op.id));
        // An operation without an expected partner must hold no pair at all.
        EXPECT_EQ(op.pair, partner[op.id]);
        EXPECT_EQ(op.group, partner[op.id] ? OpGroup::transfer : OpGroup::none);
    }
}

class TransferPairingCases : public ::testing::TestWithParam<PairingCase> {};

TEST_P(TransferPairingCases, LinksTheExpectedSides) {
    const PairingCase& c = GetParam();
    std::vector<LedgerOp> ops = make_ops(c.legs);
    // Positions in ops, counted from 0, while the expected pairs use ids counted from 1: the third
    // leg is candidate 2 here and id 3 in the table.
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < c.legs.size(); ++i)
        if (c.legs[i].candidate) candidates.push_back(i);
    // Writes pair and group into ops itself, so the check below reads the same vector.
    ledger::pairs::pair_transfers(ops, candidates);
    expect_pairs(ops, c.pairs);
}

// The first cases fix the limits: 1 and 4 January are three days apart and pair whichever side
// comes first, 1 and 5 January are four apart and do not. The later ones mostly have several
// possible partners and fix the choice among them. In OnlyCandidatesTakePart the leg on the same
// day is no candidate, so leg 1 goes to leg 3 two days later; in EveryMatchPaired both outgoing
// sides are used up by legs 3 and 4, and leg 5, eight days away, stays alone.
INSTANTIATE_TEST_SUITE_P(
    TransferPairing, TransferPairingCases,
    ::testing::Values(
        PairingCase{.name = "ThreeDaysApartPaired",
                    .legs = {{.account = "t-bank/a", .day = 1, .amount = "-5000.00"},
                             {.account = "alfa/b", .day = 4, .amount = "5000.00"}},
                    .pairs = {{1, 2}}},
        PairingCase{.name = "ThreeDaysBeforePaired",
                    .legs = {{.account = "t-bank/a", .day = 4, .amount = "-5000.00"},
                             {.account = "alfa/b", .day = 1, .amount = "5000.00"}},
                    .pairs = {{1, 2}}},
        PairingCase{.name = "FourDaysApartNot",
                    .legs = {{.account = "t-bank/a", .day = 1, .amount = "-5000.00"},
                             {.account = "alfa/b", .day = 5, .amount = "5000.00"}},
                    .pairs = {}},
        PairingCase{.name = "SameContractNever",
                    .legs = {{.account = "t-bank/a", .day = 1, .amount = "-5000.00"},
                             {.account = "t-bank/a", .day = 1, .amount = "5000.00"}},
                    .pairs = {}},
        PairingCase{.name = "OtherCurrencyNever",
                    .legs = {{.account = "t-bank/a", .day = 1, .amount = "-100.00"},
                             {.account = "alfa/b", .day = 1, .amount = "100.00", .currency = "USD"}},
                    .pairs = {}},
        PairingCase{.name = "OtherAmountNever",
                    .legs = {{.account = "t-bank/a", .day = 1, .amount = "-100.00"},
                             {.account = "alfa/b", .day = 1, .amount = "100.01"}},
                    .pairs = {}},
        PairingCase{.name = "ScaleDoesNotMatter",
                    .legs = {{.account = "t-bank/a", .day = 1, .amount = "-100.00"},
                             {.account = "alfa/b", .day = 2, .amount = "100.0"}},
                    .pairs = {{1, 2}}},
        PairingCase{.name = "ZeroNever",
                    .legs = {{.account = "t-bank/a", .day = 1, .amount = "0.00"},
                             {.account = "alfa/b", .day = 1, .amount = "0.00"},
                             {.account = "alfa/c", .day = 1, .amount = "-0.00"}},
                    .pairs = {}},
        PairingCase{.name = "OnlyCandidatesTakePart",
                    .legs = {{.account = "t-bank/a", .day = 1, .amount = "-700.00"},
                             {.account = "alfa/b", .day = 1, .amount = "700.00", .candidate = false},
                             {.account = "alfa/c", .day = 3, .amount = "700.00"}},
                    .pairs = {{1, 3}}},
        // X could take either incoming side, Y only the first: Y gets it although it
        // lies closer to X, and X takes the other one.
        PairingCase{.name = "ScarcestOutgoingChoosesFirst",
                    .legs = {{.account = "t-bank/x", .day = 1, .amount = "-300.00"},
                             {.account = "t-bank/y", .day = 1, .amount = "-300.00"},
                             {.account = "alfa/i1", .day = 1, .amount = "300.00"},
                             {.account = "t-bank/y", .day = 3, .amount = "300.00"}},
                    .pairs = {{2, 3}, {1, 4}}},
        // Same distance: the incoming side in the outgoing side's bank wins, although
        // the other bank's account sorts first.
        PairingCase{.name = "SameBankBreaksTie",
                    .legs = {{.account = "t-bank/a", .day = 2, .amount = "-250.00"},
                             {.account = "alfa/b", .day = 3, .amount = "250.00"},
                             {.account = "t-bank/c", .day = 3, .amount = "250.00"}},
                    .pairs = {{1, 3}}},
        PairingCase{.name = "CloserDayBeforeSameBank",
                    .legs = {{.account = "t-bank/a", .day = 2, .amount = "-250.00"},
                             {.account = "t-bank/c", .day = 4, .amount = "250.00"},
                             {.account = "alfa/b", .day = 2, .amount = "250.00"}},
                    .pairs = {{1, 3}}},
        // The day-1 outgoing side chooses before the day-3 one, two days apart or not.
        PairingCase{.name = "EarlierDayFirst",
                    .legs = {{.account = "t-bank/a", .day = 1, .amount = "-1000.00"},
                             {.account = "t-bank/b", .day = 3, .amount = "-1000.00"},
                             {.account = "alfa/c", .day = 3, .amount = "1000.00"}},
                    .pairs = {{1, 3}}},
        PairingCase{.name = "OnlyIncomingChangesNothing",
                    .legs = {{.account = "t-bank/a", .day = 1, .amount = "100.00"},
                             {.account = "alfa/b", .day = 1, .amount = "100.00"}},
                    .pairs = {}},
        PairingCase{.name = "OnlyOutgoingChangesNothing",
                    .legs = {{.account = "t-bank/a", .day = 1, .amount = "-100.00"},
                             {.account = "alfa/b", .day = 1, .amount = "-100.00"}},
                    .pairs = {}},
        PairingCase{.name = "EveryMatchPaired",
                    .legs = {{.account = "t-bank/a", .day = 1, .amount = "-100.00"},
                             {.account = "t-bank/a", .day = 1, .amount = "-100.00"},
                             {.account = "alfa/b", .day = 1, .amount = "100.00"},
                             {.account = "alfa/b", .day = 2, .amount = "100.00"},
                             {.account = "alfa/b", .day = 9, .amount = "100.00"}},
                    .pairs = {{1, 3}, {2, 4}}}),
    [](const ::testing::TestParamInfo<PairingCase>& info) { return info.param.name; });

// Several incoming sides fit both outgoing ones here, so a choice is needed, and ids that run the
// other way must not change it. All else, fp included, is equal in the two copies, as make_ops()
// sets fp before the ids are replaced.
TEST(TransferPairingOrder, SameDataSamePairsWhateverTheIds) {
    const std::vector<Leg> legs = {{.account = "t-bank/x", .day = 1, .amount = "-300.00"},
                                   {.account = "t-bank/y", .day = 1, .amount = "-300.00"},
                                   {.account = "alfa/i1", .day = 1, .amount = "300.00"},
                                   {.account = "sber/i2", .day = 1, .amount = "300.00"},
                                   {.account = "alfa/i3", .day = 2, .amount = "300.00"}};
    std::vector<LedgerOp> forward = make_ops(legs);
    std::vector<LedgerOp> reversed = make_ops(legs);
    // Turns ids 1 to 5 into 99 to 95: still unique, but in descending order.
    for (LedgerOp& op : reversed) op.id = 100 - op.id;
    const std::vector<std::size_t> all = {0, 1, 2, 3, 4};
    ledger::pairs::pair_transfers(forward, all);
    ledger::pairs::pair_transfers(reversed, all);
    for (std::size_t i = 0; i < legs.size(); ++i) {
        // Stops the test on a mismatch, because the check below dereferences both optionals.
        ASSERT_EQ(forward[i].pair.has_value(), reversed[i].pair.has_value()) << i;
        if (forward[i].pair) {
            // Pairs hold ids, so the partner is mapped the same way: 3 in forward must be 97 in
            // reversed.
            EXPECT_EQ(100 - *forward[i].pair, *reversed[i].pair) << i;
        }
    }
}

// A CandidatePair is written here as the position of the outgoing operation, the position of the
// incoming one and the number of candidates. Operation 0 is the outgoing side throughout, so only
// the incoming side and the count vary.
TEST(TransferPairingOrder, ScoreComparesFieldByField) {
    std::vector<LedgerOp> ops = make_ops(
        {{.account = "t-bank/a", .day = 1, .amount = "-10.00"},
         {.account = "alfa/b", .day = 2, .amount = "10.00"},
         {.account = "t-bank/c", .day = 2, .amount = "10.00"},
         {.account = "t-bank/d", .day = 1, .amount = "10.00"}});
    using ledger::pairs::CandidatePair;
    // A negative result means that the first pair is preferred.
    const auto cmp = [&](CandidatePair a, CandidatePair b) { return ledger::pairs::compare_candidates(ops, a, b); };
    // Operation 3 is nearer in time and in the same bank, yet the lower count, 1 against 2,
    // decides.
    EXPECT_LT(cmp({0, 1, 1}, {0, 3, 2}), 0);  // fewer candidates first
    // The counts are equal and both incoming sides are in the outgoing side's bank, so 0 days
    // against 1 decides.
    EXPECT_LT(cmp({0, 3, 2}, {0, 2, 2}), 0);  // then fewer days apart
    // Both are one day apart; operation 2 goes ahead although its account sorts after that of
    // operation 1.
    EXPECT_LT(cmp({0, 2, 2}, {0, 1, 2}), 0);  // then the same bank
    EXPECT_EQ(cmp({0, 2, 2}, {0, 2, 2}), 0);
    // Operation 1 is on 2 January and operation 0 on 1 January, in different banks.
    const auto score = ledger::pairs::candidate_score(ops, {0, 1, 3});
    EXPECT_EQ(score.days_apart, 1);
    EXPECT_TRUE(score.banks_differ);
    EXPECT_EQ(score.incoming_account, "alfa/b");
    EXPECT_EQ(ledger::pairs::bank_of("t-bank/a"), "t-bank");
    // Without a slash the whole account name is the bank.
    EXPECT_EQ(ledger::pairs::bank_of("cash"), "cash");
}

}  // namespace
}  // namespace korvelin
