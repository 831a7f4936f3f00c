// Cutting time into pay periods: one per start day, none opened after today, and the
// current one up to the day before the next expected payout.
#include "budget/periods.hpp"
#include "support/days.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvelin {
namespace {

using budget::Payout;
using budget::UpcomingPayDay;

using testing::ymd;

// Party, first day and nominal day are what the expected periods depend on; the other fields are
// fixed fillers. A payout without a nominal day stands for a source that has no pay days.
Payout payout(std::string party, Day first, std::optional<Day> nominal = std::nullopt) {
    return Payout{.party = std::move(party), .accounts = {"tbank/card"}, .amount = Decimal::from_int(1), .count = 1,
                  .first = first, .last = first, .nominal = nominal};
}

// Shows both ends of each period, so a gap or an overlap between neighbours would be visible in
// the expected strings.
std::vector<std::string> describe(const std::vector<budget::periods::Period>& periods) {
    std::vector<std::string> out;
    for (const auto& p : periods)
        out.push_back(p.source + " " + day::iso(p.start) + ".." + day::iso(p.end) + " " +
                      (p.nominal ? day::iso(*p.nominal) : "-"));
    return out;
}

TEST(PayPeriodCuts, FollowEachOtherWithoutGaps) {
    struct Case {
        std::string name;
        std::vector<Payout> received;
        std::vector<UpcomingPayDay> upcoming;
        Day today;
        std::vector<std::string> periods;
    };
    // A period ends on the eve of the next start: a payout on the 19th closes the one before on
    // the 18th. The current period ends today if nothing is expected. Otherwise it ends on the eve
    // of the moved pay day, October 2 for a payout expected on the 3rd. When that eve is already
    // past, as September 4 is on the 5th, the end is held at today.
    const std::vector<Case> cases = {
        {"two sources on one day: the first in order opens it",
         {payout("Б", ymd(2025, 9, 5)), payout("А", ymd(2025, 9, 5)), payout("А", ymd(2025, 9, 19))},
         {},
         ymd(2025, 9, 25),
         {"Б 2025-09-05..2025-09-18 -", "А 2025-09-19..2025-09-25 -"}},
        {"consecutive days make a period of one day",
         {payout("А", ymd(2025, 9, 5)), payout("Б", ymd(2025, 9, 6))},
         {},
         ymd(2025, 9, 25),
         {"А 2025-09-05..2025-09-05 -", "Б 2025-09-06..2025-09-25 -"}},
        {"a payout after today opens nothing",
         {payout("А", ymd(2025, 9, 5), ymd(2025, 9, 5)), payout("А", ymd(2025, 9, 26), ymd(2025, 9, 26))},
         {{"А", ymd(2025, 10, 5)}},
         ymd(2025, 9, 25),
         {"А 2025-09-05..2025-10-02 2025-09-05"}},  // Sunday the 5th is expected on Friday the 3rd
        {"on a pay day before the payout the current period ends today",
         {payout("А", ymd(2025, 8, 20), ymd(2025, 8, 20))},
         {{"А", ymd(2025, 9, 5)}, {"А", ymd(2025, 9, 20)}},
         ymd(2025, 9, 5),
         {"А 2025-08-20..2025-09-05 2025-08-20"}},
        {"no payout, no period", {}, {{"А", ymd(2025, 10, 5)}}, ymd(2025, 9, 25), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(budget::periods::build(c.received, c.upcoming, c.today)), c.periods) << c.name;
}

}  // namespace
}  // namespace korvelin
