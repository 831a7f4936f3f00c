/*
 * Checks tax::calc::iis_refund with two tables: one varies contributions and net income and
 * compares the amounts, the other varies the opening day and compares the term and the exemption
 * date.
 */
#include <gtest/gtest.h>

#include <string>

#include "tax/iis_refund.hpp"
#include "tax_values.hpp"

namespace korvelin {
namespace {

using testing::dec;
using testing::iso_day;

// Joins the five amounts into one text, so a failure shows them all together.
std::string money_of(const tax::IisRefund& r) {
    return "gross " + r.gross.to_string() + " refund " + r.refund.to_string() + " more " + r.refund_more.to_string() +
           " left " + r.left.to_string() + " contributed " + r.contributed.to_string();
}

TEST(IisRefund, RefundsAgainstTheTopOfTheRestoredGross) {
    struct Case {
        const char* what;
        const char* contributed;
        const char* net_income;
        const char* want;
    };
    // A net of 2 258 000 comes from a gross of 2 600 000: the tax is 312 000 on the first 2 400
    // 000 and 30 000 on the rest. A contribution of 300 000 then takes 200 000 off at 15 % and 100
    // 000 at 13 %, 43 000 in all; the 100 000 left under the cap would add 13 000.
    const Case cases[] = {
        {"the full cap", "400000", "1044000", "gross 1200000 refund 52000 more 0 left 0 contributed 400000"},
        {"200 000 at 15 % and 100 000 at 13 %", "300000", "2258000",
         "gross 2600000 refund 43000 more 13000 left 100000 contributed 300000"},
        {"over the cap: 400 000 counted", "500000", "2258000",
         "gross 2600000 refund 56000 more 0 left 0 contributed 500000"},
        {"nothing yet: more is a full cap's refund", "0", "2258000",
         "gross 2600000 refund 0 more 56000 left 400000 contributed 0"},
        {"no income", "400000", "0", "gross 1 refund 0 more 0 left 0 contributed 400000"},
        {"kopecks in the contributions", "399999.50", "2258000",
         "gross 2600000 refund 56000 more 0 left 0.50 contributed 399999.50"},
    };
    for (const Case& c : cases) {
        const auto r = tax::calc::iis_refund(iso_day("2025-03-01"), dec(c.contributed), dec(c.net_income));
        EXPECT_EQ(money_of(r), c.want) << c.what;
        EXPECT_EQ(r.opened, iso_day("2025-03-01")) << c.what;
    }
}

TEST(IisRefund, TermAndExemptionByOpeningYear) {
    struct Case {
        const char* opened;
        std::optional<std::int64_t> term;
        const char* exempt_from;
    };
    // The term is absent for 2023, 5 years for 2024 to 2026, then a year longer for each later
    // opening year up to 10. A 29 February whose final year is not a leap year moves to 1 March,
    // as 2024-02-29 does in 2029.
    const Case cases[] = {
        {"2023-12-31", std::nullopt, "-"},
        {"2024-01-01", 5, "2029-01-01"},
        {"2024-02-29", 5, "2029-03-01"},
        {"2026-12-31", 5, "2031-12-31"},
        {"2027-06-10", 6, "2033-06-10"},
        {"2028-02-29", 7, "2035-03-01"},
        {"2030-05-05", 9, "2039-05-05"},
        {"2031-01-01", 10, "2041-01-01"},
        {"2040-01-01", 10, "2050-01-01"},
        {"2044-02-29", 10, "2054-03-01"},
    };
    for (const Case& c : cases) {
        const auto r = tax::calc::iis_refund(iso_day(c.opened), dec("100000"), dec("1000000"));
        EXPECT_EQ(r.term, c.term) << c.opened;
        EXPECT_EQ(testing::text_or_none(r.exempt_from), c.exempt_from) << c.opened;
    }
}

}  // namespace
}  // namespace korvelin
