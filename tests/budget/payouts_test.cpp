// Pay dates around a day and the payouts made of incoming operations: the calendar
// rules the plan and the periods share.
#include "budget/payouts.hpp"
#include "support/days.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvelin {
namespace {

using budget::PaySource;
using budget::Payout;
using budget::UpcomingPayDay;
using store::budget::PayoutSchedule;
namespace payouts = budget::payouts;

using Days = std::vector<std::uint32_t>;

using testing::ymd;

TEST(PayDates, PlacesDaysInTheirMonthClamped) {
    // The window is the month before, the month itself and the month after. In February both 30
    // and 31 clamp to the 28th, which is listed once, so two days over three months give five
    // dates and not six.
    EXPECT_EQ(payouts::pay_dates_around(ymd(2025, 2, 14), {30, 31}),
              (std::vector<Day>{ymd(2025, 1, 30), ymd(2025, 1, 31), ymd(2025, 2, 28), ymd(2025, 3, 30), ymd(2025, 3, 31)}));
    EXPECT_EQ(payouts::pay_dates_around(ymd(2025, 1, 10), {5}),  // across the year's turn
              (std::vector<Day>{ymd(2024, 12, 5), ymd(2025, 1, 5), ymd(2025, 2, 5)}));
    EXPECT_EQ(payouts::pay_dates_around(ymd(2024, 12, 31), {29}),
              (std::vector<Day>{ymd(2024, 11, 29), ymd(2024, 12, 29), ymd(2025, 1, 29)}));
    EXPECT_EQ(payouts::pay_dates_around(ymd(2024, 3, 1), {31}),  // a leap February
              (std::vector<Day>{ymd(2024, 2, 29), ymd(2024, 3, 31), ymd(2024, 4, 30)}));
    // A source without pay days has no dates at all, not a default one.
    EXPECT_TRUE(payouts::pay_dates_around(ymd(2025, 1, 10), {}).empty());
}

TEST(PayDates, NearestAndNextPayDay) {
    struct Case {
        Day date;
        Days days;
        Day nearest;
        Day next;
    };
    // In the last row both days clamp to February 28: the nearest pay day is the date itself,
    // while the next must lie strictly after it and so falls on March 30.
    const std::vector<Case> cases = {
        {ymd(2025, 9, 12), {5, 20}, ymd(2025, 9, 5), ymd(2025, 9, 20)},   // 7 days against 8
        {ymd(2025, 9, 13), {5, 20}, ymd(2025, 9, 20), ymd(2025, 9, 20)},  // 8 against 7
        {ymd(2025, 1, 31), {5, 20}, ymd(2025, 2, 5), ymd(2025, 2, 5)},    // 5 against 11
        {ymd(2025, 9, 12), {5, 19}, ymd(2025, 9, 19), ymd(2025, 9, 19)},  // a tie goes to the later
        {ymd(2025, 9, 20), {5, 20}, ymd(2025, 9, 20), ymd(2025, 10, 5)},  // strictly after
        {ymd(2025, 12, 25), {5}, ymd(2026, 1, 5), ymd(2026, 1, 5)},
        {ymd(2025, 2, 28), {30, 31}, ymd(2025, 2, 28), ymd(2025, 3, 30)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(payouts::nearest_pay_day(c.date, c.days), c.nearest) << day::iso(c.date);
        EXPECT_EQ(payouts::next_pay_day(c.date, c.days), c.next) << day::iso(c.date);
    }
}

TEST(PayDates, WeekendMovesBackToFriday) {
    // The move is only ever backwards, one day from Saturday and two from Sunday, even when that
    // leaves the month.
    const std::vector<std::pair<Day, Day>> cases = {
        {ymd(2025, 9, 20), ymd(2025, 9, 19)},  // Saturday
        {ymd(2025, 7, 20), ymd(2025, 7, 18)},  // Sunday
        {ymd(2025, 3, 1), ymd(2025, 2, 28)},   // Saturday across a month
        {ymd(2025, 9, 19), ymd(2025, 9, 19)},  // Friday stays
        {ymd(2025, 9, 22), ymd(2025, 9, 22)},  // Monday stays
    };
    for (const auto& [date, moved] : cases) EXPECT_EQ(payouts::shift_weekend(date), moved) << day::iso(date);
}

TEST(PayDates, DueBeforeTheNextPayout) {
    // A row is due when its first due day on or after the payout falls strictly before the next
    // payout.
    struct Case {
        PayoutSchedule schedule;
        Day payout;
        std::optional<Day> next;
        bool due;
    };
    // For day 10 and the payout of September 20 the first due day is October 10, past the next
    // payout on October 5, so the row waits for that one. For day 3 and December 20 it is January
    // 3, before January 5, so it is due now.
    const std::vector<Case> cases = {
        {PayoutSchedule::by_day(10), ymd(2025, 9, 5), ymd(2025, 9, 20), true},
        {PayoutSchedule::by_day(10), ymd(2025, 9, 20), ymd(2025, 10, 5), false},  // the 10th comes after the 5th
        {PayoutSchedule::by_day(5), ymd(2025, 9, 5), ymd(2025, 9, 20), true},     // due on the payout day itself
        {PayoutSchedule::by_day(20), ymd(2025, 9, 5), ymd(2025, 9, 20), false},   // not strictly before
        {PayoutSchedule::by_day(31), ymd(2025, 4, 30), ymd(2025, 5, 5), true},    // April 30 is its day 31
        {PayoutSchedule::by_day(10), ymd(2025, 9, 20), std::nullopt, true},     // no next payout
        {PayoutSchedule::all(), ymd(2025, 9, 20), ymd(2025, 9, 21), true},
        {PayoutSchedule::by_day(3), ymd(2025, 12, 20), ymd(2026, 1, 5), true},    // January 3 of the next year
    };
    for (const Case& c : cases)
        EXPECT_EQ(payouts::due_before(c.schedule, c.payout, c.next), c.due) << day::iso(c.payout);
}

// Amounts are in kopecks, so 200 here reads as 2.00 in the expected strings. The id is left at its
// default; a test that names operations by id has to set it.
ledger::LedgerOp op(Day date, std::string party, std::int64_t kopecks, std::string account = "tbank/card",
                    ledger::OpGroup group = ledger::OpGroup::income) {
    ledger::LedgerOp out;
    out.date = date;
    out.party = ledger::SharedText(std::move(party));
    out.amount = Decimal::from_kopecks(kopecks);
    out.account = ledger::SharedText(std::move(account));
    out.group = group;
    return out;
}

// party, first, last, nominal, amount, count, accounts.
std::string describe(const Payout& p) {
    // Each account is closed by a semicolon, so the string shows the order of the accounts and any
    // repetition. A payout with no nominal day prints "-" in its place.
    std::string accounts;
    for (const auto& a : p.accounts) accounts += a + ";";
    return p.party + " " + day::iso(p.first) + ".." + day::iso(p.last) + " " +
           (p.nominal ? day::iso(*p.nominal) : "-") + " " + p.amount.to_string() + " x" + std::to_string(p.count) +
           " " + accounts;
}

// Keeps the order of the payouts, so comparing the lists checks the sorting as well as the
// contents.
std::vector<std::string> describe(const std::vector<Payout>& payouts) {
    std::vector<std::string> out;
    for (const Payout& p : payouts) out.push_back(describe(p));
    return out;
}

TEST(PayoutsReceived, GroupsIncomeIntoPayouts) {
    // One source with pay days and one without, because they are grouped differently: the first by
    // the nearest pay day of each operation, the second by the gaps between operations.
    const std::vector<PaySource> sources = {{"Работодатель", {5, 20}}, {"Фриланс", {}}};
    struct Case {
        std::string name;
        std::vector<ledger::LedgerOp> ops;
        std::vector<std::string> payouts;
    };
    // The first case lists the 7th before the 3rd, yet the payout must run from the 3rd to the
    // 7th, so the grouping can't rely on operations coming in date order. Without pay days, the
    // 1st and the 4th are 3 days apart and join, while the 4th and the 8th are 4 apart and split.
    // An account met twice is listed once, at its first place.
    const std::vector<Case> cases = {
        {"an advance and the rest, both nearest the 5th",
         {op(ymd(2025, 9, 7), "Работодатель", 200), op(ymd(2025, 9, 3), "Работодатель", 100)},
         {"Работодатель 2025-09-03..2025-09-07 2025-09-05 3.00 x2 tbank/card;"}},
        {"the 13th starts the payout of the 20th",
         {op(ymd(2025, 9, 3), "Работодатель", 100), op(ymd(2025, 9, 13), "Работодатель", 100)},
         {"Работодатель 2025-09-03..2025-09-03 2025-09-05 1.00 x1 tbank/card;",
          "Работодатель 2025-09-13..2025-09-13 2025-09-20 1.00 x1 tbank/card;"}},
        {"no pay days: runs with gaps of at most 3 days",
         {op(ymd(2025, 9, 1), "Фриланс", 100), op(ymd(2025, 9, 4), "Фриланс", 100), op(ymd(2025, 9, 8), "Фриланс", 100)},
         {"Фриланс 2025-09-01..2025-09-04 - 2.00 x2 tbank/card;", "Фриланс 2025-09-08..2025-09-08 - 1.00 x1 tbank/card;"}},
        {"two accounts on one day, in the order of the operations",
         {op(ymd(2025, 9, 5), "Работодатель", 100, "alfa/card"), op(ymd(2025, 9, 5), "Работодатель", 200),
          op(ymd(2025, 9, 5), "Работодатель", 300, "alfa/card")},
         {"Работодатель 2025-09-05..2025-09-05 2025-09-05 6.00 x3 alfa/card;tbank/card;"}},
        {"zero, negative, other groups and other parties never count",
         {op(ymd(2025, 9, 5), "Работодатель", 0), op(ymd(2025, 9, 5), "Работодатель", -100),
          op(ymd(2025, 9, 5), "Работодатель", 100, "tbank/card", ledger::OpGroup::transfer),
          op(ymd(2025, 9, 5), "Работодатель", 100, "tbank/card", ledger::OpGroup::outside),
          op(ymd(2025, 9, 5), "Магазин", 100), op(ymd(2025, 9, 5), "", 100)},
         {}},
        {"sources' payouts side by side, ordered by their first day",
         {op(ymd(2025, 9, 6), "Фриланс", 500), op(ymd(2025, 9, 5), "Работодатель", 100),
          op(ymd(2025, 9, 9), "Фриланс", 500)},
         {"Работодатель 2025-09-05..2025-09-05 2025-09-05 1.00 x1 tbank/card;",
          "Фриланс 2025-09-06..2025-09-09 - 10.00 x2 tbank/card;"}},
    };
    for (const Case& c : cases) EXPECT_EQ(describe(payouts::received(c.ops, sources)), c.payouts) << c.name;
    // With no sources even a positive income operation makes no payout.
    EXPECT_TRUE(payouts::received({op(ymd(2025, 9, 5), "Работодатель", 100)}, {}).empty());
}

// Prints the date each entry carries, which is the nominal pay day and not the Friday a weekend
// day is moved to.
std::vector<std::string> describe(const std::vector<UpcomingPayDay>& days) {
    std::vector<std::string> out;
    for (const UpcomingPayDay& u : days) out.push_back(u.party + " " + day::iso(u.date));
    return out;
}

// A credit of a source that cancels a charge is money back, not pay: the distribution
// counts neither it nor its charge, as no sum of income does.
TEST(PayoutsReceived, ACancellationIsNoPayout) {
    const std::vector<PaySource> sources = {{"Работодатель", {5, 20}}};
    std::vector<ledger::LedgerOp> ops = {op(ymd(2025, 9, 5), "Работодатель", 100),
                                         op(ymd(2025, 9, 6), "Работодатель", 700)};
    // The set of cancelled operations passed to received holds ids, so the two operations need
    // different ones.
    ops[0].id = 1;
    ops[1].id = 2;
    // With id 2 excluded only 1.00 is left and the payout ends on the 5th. Without the set, the
    // 7.00 of the 6th joins the same pay day: 8.00, two operations, last day the 6th.
    EXPECT_EQ(describe(payouts::received(ops, sources, {2})),
              (std::vector<std::string>{"Работодатель 2025-09-05..2025-09-05 2025-09-05 1.00 x1 tbank/card;"}));
    EXPECT_EQ(describe(payouts::received(ops, sources)),
              (std::vector<std::string>{"Работодатель 2025-09-05..2025-09-06 2025-09-05 8.00 x2 tbank/card;"}));
}

TEST(PayoutsReceived, UpcomingSkipsWhatIsPastOrReceived) {
    struct Case {
        std::string name;
        std::vector<PaySource> sources;
        std::vector<ledger::LedgerOp> ops;
        Day today;
        std::vector<std::string> upcoming;
    };
    // Each source with pay days gives its next two. Skipping goes by the moved date: Saturday,
    // September 20 is expected on the 19th, so on the 20th it is already past and the list starts
    // at October 5. A payout received on the 3rd has the 5th as its nominal day, so the 5th is not
    // expected again on the 4th, although it is still ahead.
    const std::vector<Case> cases = {
        {"Saturday the 20th is expected on Friday, already past",
         {{"Работодатель", {5, 20}}}, {}, ymd(2025, 9, 20),
         {"Работодатель 2025-10-05", "Работодатель 2025-10-20"}},
        {"Sunday the 20th is expected today, Friday",
         {{"Работодатель", {20}}}, {}, ymd(2025, 7, 18),
         {"Работодатель 2025-07-20", "Работодатель 2025-08-20"}},
        {"paid early on the 3rd for the 5th: skipped on the 4th",
         {{"Работодатель", {5, 20}}}, {op(ymd(2025, 9, 3), "Работодатель", 100)}, ymd(2025, 9, 4),
         {"Работодатель 2025-09-20", "Работодатель 2025-10-05"}},
        {"not yet paid on the pay day itself",
         {{"Работодатель", {5, 20}}}, {}, ymd(2025, 9, 5),
         {"Работодатель 2025-09-05", "Работодатель 2025-09-20"}},
        {"sources merged by the moved date; none without pay days",
         {{"Аренда", {10}}, {"Фриланс", {}}, {"Работодатель", {5, 20}}}, {}, ymd(2025, 9, 8),
         {"Аренда 2025-09-10", "Работодатель 2025-09-20", "Работодатель 2025-10-05", "Аренда 2025-10-10"}},
    };
    for (const Case& c : cases) {
        // The received payouts come from the same sources as the upcoming days, so their nominal
        // days can be matched with the pay days to skip.
        const std::vector<Payout> got = payouts::received(c.ops, c.sources);
        EXPECT_EQ(describe(payouts::upcoming(c.sources, got, c.today)), c.upcoming) << c.name;
    }
    EXPECT_TRUE(payouts::upcoming({}, {}, ymd(2025, 9, 8)).empty());
}

}  // namespace
}  // namespace korvelin
