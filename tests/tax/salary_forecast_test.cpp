/*
 * Checks the salary forecast on receipts of 2025 seen from different days. Each case builds its
 * receipts with monthly and with, and outcome renders the forecast as one line, so a single
 * comparison covers the sample month, the rates, the next bracket and the year's gross.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tax/forecast.hpp"
#include "tax_values.hpp"

namespace korvelin {
namespace {

using tax::SalaryReceipt;
using testing::dec;
using testing::iso_day;
using testing::text_or_none;

// The forecast as one line, or "none".
std::string outcome(const std::vector<SalaryReceipt>& receipts, const char* today) {
    const auto f = tax::forecast::salary_forecast(receipts, iso_day(today));
    if (!f) return "none";
    // Optional figures that are absent print as "-", for example when no higher bracket remains.
    return "sample " + day::iso(f->sample_month) + " net " + f->monthly_net.to_string() + " gross " +
           f->monthly_gross.to_string() + " rate " + std::to_string(f->rate) + " next " + text_or_none(f->next_rate) +
           " threshold " + text_or_none(f->threshold) + " from " + text_or_none(f->from_month) + " drop " +
           text_or_none(f->payout_drop) + " year_end " + f->year_end_gross.to_string();
}

// The same net on the given day of each month from `first` to `last` of 2025.
std::vector<SalaryReceipt> monthly(const char* net, unsigned day_of_month, unsigned first, unsigned last) {
    std::vector<SalaryReceipt> out;
    for (unsigned m = first; m <= last; ++m) out.push_back({testing::ymd(2025, m, day_of_month), dec(net)});
    return out;
}

// Takes the receipts by value, so the shared list stays as it was and calls can be nested to add
// several payments.
std::vector<SalaryReceipt> with(std::vector<SalaryReceipt> receipts, const char* day, const char* net) {
    receipts.push_back({iso_day(day), dec(net)});
    return receipts;
}

TEST(SalaryForecast, ProjectsTheSampleMonthToDecember) {
    const std::vector<SalaryReceipt> jan_to_apr = monthly("261000", 10, 1, 4);
    // 261 000 net at 13 % is 300 000 gross. Eight such months reach 2 400 000 in August, so the 15
    // % rate starts in September and takes 2 % of 300 000, 6 000, off each payout. Twelve months
    // make 3 600 000.
    const char* april =
        "sample 2025-04-01 net 261000 gross 300000 rate 13 next 15 threshold 2400000 from 2025-09-01 drop 6000 "
        "year_end 3600000";
    struct Case {
        const char* what;
        std::vector<SalaryReceipt> receipts;
        const char* today;
        const char* want;
    };
    // The sample is the last month closed by `today`, and a month's own last day closes it. The
    // year's gross is the gross restored up to the sample month plus the monthly gross for each
    // month left. With 45 000 000 in January and 1 000 000 in February and March, the 47 000 000
    // net restore to 58 207 692, and nine months of 1 282 051 bring 69 746 151. The May payment of
    // 1 044 000 lifts the net to 2 088 000, a gross of exactly 2 400 000, which already has the 15
    // % rate.
    const std::vector<Case> cases = {
        {"mid-May: April is the sample", jan_to_apr, "2025-05-15", april},
        {"the last day of April closes April", jan_to_apr, "2025-04-30", april},
        {"the day before it does not", jan_to_apr, "2025-04-29",
         "sample 2025-03-01 net 261000 gross 300000 rate 13 next 15 threshold 2400000 from 2025-09-01 drop 6000 "
         "year_end 3600000"},
        {"receipts in any order", {jan_to_apr.rbegin(), jan_to_apr.rend()}, "2025-05-15", april},
        {"after today and of other years change nothing",
         with(with(with(with(jan_to_apr, "2025-05-16", "999999"), "2024-04-10", "500000"), "2026-04-10", "1"),
              "2024-12-31", "7000000"),
         "2025-05-15", april},
        {"January before the 31st", jan_to_apr, "2025-01-15", "none"},
        {"31 December", monthly("261000", 10, 1, 12), "2025-12-31", "none"},
        {"no salary in the sample month", jan_to_apr, "2025-06-15", "none"},
        {"no receipts at all", {}, "2025-06-15", "none"},
        {"31 January samples January", jan_to_apr, "2025-01-31",
         "sample 2025-01-01 net 261000 gross 300000 rate 13 next 15 threshold 2400000 from 2025-09-01 drop 6000 "
         "year_end 3600000"},
        {"50 000 000 or more so far: the last bracket",
         with(monthly("1000000", 10, 2, 3), "2025-01-10", "45000000"), "2025-04-10",
         "sample 2025-03-01 net 1000000 gross 1282051 rate 22 next - threshold - from - drop - year_end 69746151"},
        {"18 % staying under 20 000 000 by December", monthly("1230000", 5, 1, 6), "2025-07-01",
         "sample 2025-06-01 net 1230000 gross 1500000 rate 18 next 20 threshold 20000000 from - drop 30000 "
         "year_end 17758536"},
        {"a big payment this month holds the projection at the gross so far",
         with(jan_to_apr, "2025-05-12", "1500000"), "2025-05-15",
         "sample 2025-04-01 net 261000 gross 300000 rate 15 next 18 threshold 5000000 from - drop 9000 "
         "year_end 3600000"},
        {"a gross exactly at a limit is in the bracket above", with(jan_to_apr, "2025-05-12", "1044000"),
         "2025-05-15",
         "sample 2025-04-01 net 261000 gross 300000 rate 15 next 18 threshold 5000000 from - drop 9000 "
         "year_end 3600000"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(c.receipts, c.today), c.want) << c.what;
}

}  // namespace
}  // namespace korvelin
