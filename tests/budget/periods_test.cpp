// Cutting time into pay periods: one per start day, none opened after today, and the
// current one up to the day before the next expected payout.
#include "budget/periods.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvelin {
namespace {

using budget::Payout;
using budget::UpcomingPayDay;

Day d(int y, unsigned m, unsigned dd) { return day::from_ymd(y, m, dd); }

Payout payout(std::string party, Day first, std::optional<Day> nominal = std::nullopt) {
    return Payout{.party = std::move(party), .accounts = {"tbank/card"}, .amount = Decimal::from_int(1), .count = 1,
                  .first = first, .last = first, .nominal = nominal};
}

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
    const std::vector<Case> cases = {
        {"two sources on one day: the first in order opens it",
         {payout("Б", d(2025, 9, 5)), payout("А", d(2025, 9, 5)), payout("А", d(2025, 9, 19))},
         {},
         d(2025, 9, 25),
         {"Б 2025-09-05..2025-09-18 -", "А 2025-09-19..2025-09-25 -"}},
        {"consecutive days make a period of one day",
         {payout("А", d(2025, 9, 5)), payout("Б", d(2025, 9, 6))},
         {},
         d(2025, 9, 25),
         {"А 2025-09-05..2025-09-05 -", "Б 2025-09-06..2025-09-25 -"}},
        {"a payout after today opens nothing",
         {payout("А", d(2025, 9, 5), d(2025, 9, 5)), payout("А", d(2025, 9, 26), d(2025, 9, 26))},
         {{"А", d(2025, 10, 5)}},
         d(2025, 9, 25),
         {"А 2025-09-05..2025-10-02 2025-09-05"}},  // Sunday the 5th is expected on Friday the 3rd
        {"on a pay day before the payout the current period ends today",
         {payout("А", d(2025, 8, 20), d(2025, 8, 20))},
         {{"А", d(2025, 9, 5)}, {"А", d(2025, 9, 20)}},
         d(2025, 9, 5),
         {"А 2025-08-20..2025-09-05 2025-08-20"}},
        {"no payout, no period", {}, {{"А", d(2025, 10, 5)}}, d(2025, 9, 25), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(budget::periods::build(c.received, c.upcoming, c.today)), c.periods) << c.name;
}

}  // namespace
}  // namespace korvelin
