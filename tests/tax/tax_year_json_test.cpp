// The tax year as the interface receives it: keys in their order, money as text with
// two places, days as text, rates as numbers and absent figures as null.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "records/json.hpp"
#include "tax/report.hpp"
#include "tax_values.hpp"

namespace korvelin {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using testing::dec;
using testing::iso_day;

// A year of 2022 without a tax-free amount, a broker refund above its tax and no
// self-pay.
tax::TaxYear plain_year() {
    // Fields left unset keep their defaults, and the tests rely on that: plain amounts such as
    // foreign_tax print as 0.00, optional ones such as exempt print as null.
    tax::TaxYear t;
    t.year = 2022;
    t.as_of = iso_day("2022-12-31");
    t.salary_net = dec("87000");
    t.salary_gross = dec("100000");
    t.salary_tax = dec("13000");
    t.salary_rate = 13;
    t.russian_interest = dec("1234.565");
    t.coupons = dec("10.5");
    t.broker_withheld = dec("-150");
    t.invest_rate = 13;
    // Salary tax less the broker's refund: 13,000 - 150 = 12,850.
    t.total = dec("12850");
    t.notes = {"первая", "вторая"};
    return t;
}

// Lists the keys in the order they are stored. This needs ordered_json, because the plain json
// type sorts its keys and would hide a change of order.
std::vector<std::string> keys(const ordered_json& object) {
    std::vector<std::string> out;
    for (const auto& [key, value] : object.items()) out.push_back(key);
    return out;
}

TEST(TaxYearJson, KeysInTheirOrderAndAbsentFiguresAsNull) {
    // The year goes through the whole path: year_report, then JSON text, then a parser that keeps
    // the key order.
    const ordered_json j = ordered_json::parse(records::to_json(tax::year_report(plain_year())));
    // The complete list is compared, so a key that is added, dropped, renamed or moved fails here.
    EXPECT_EQ(keys(j), (std::vector<std::string>{
                           "year", "as_of", "salary_net", "salary_gross", "salary_tax", "salary_rate",
                           "foreign_interest", "foreign_tax", "russian_interest", "exempt", "interest_base", "coupons",
                           "dividends", "broker_withheld", "interest_tax", "invest_rate", "iis_coupons",
                           "iis_contributed", "iis_refund", "self_pay", "self_pay_total", "forecast", "total", "notes"}));
    EXPECT_EQ(j["year"], 2022);
    EXPECT_EQ(j["as_of"], "2022-12-31");
    EXPECT_EQ(j["salary_tax"], "13000.00");  // whole roubles still with two places
    // A JSON number, unlike the money fields around it; the text "13" would not be equal.
    EXPECT_EQ(j["salary_rate"], json(13));
    EXPECT_EQ(j["russian_interest"], "1234.56");  // half to even
    EXPECT_EQ(j["coupons"], "10.50");
    EXPECT_EQ(j["foreign_tax"], "0.00");
    // An absent figure must stay distinct from a zero: foreign_tax above is "0.00", while these
    // three have no value at all.
    EXPECT_EQ(j["exempt"], nullptr);
    EXPECT_EQ(j["interest_base"], nullptr);
    EXPECT_EQ(j["interest_tax"], nullptr);
    EXPECT_EQ(j["broker_withheld"], "-150.00");
    // With nothing to pay the list is an empty array and not null, and its total is still written
    // out.
    EXPECT_EQ(j["self_pay"], json::array());
    EXPECT_EQ(j["self_pay_total"], "0.00");
    EXPECT_EQ(j["forecast"], nullptr);
    // Two plain strings in braces make a JSON array; the library builds an object only from a list
    // of pairs.
    EXPECT_EQ(j["notes"], (json{"первая", "вторая"}));
}

TEST(TaxYearJson, SelfPayItemsAndTheirTotal) {
    tax::TaxYear t = plain_year();
    // The report formats what it is given and does not check that the figures agree: a base of 0
    // stands beside a tax of 11,700. The zero also shows that an optional figure holding 0 prints
    // as "0.00" and not as null.
    t.exempt = dec("150000");
    t.interest_base = dec("0");
    t.interest_tax = dec("11700");
    t.self_pay = {{"проценты иностранных банков", "3-НДФЛ до 30 апреля 2023", iso_day("2023-07-15"), dec("52000")},
                  {"проценты банков РФ сверх необлагаемой суммы", "по уведомлению ФНС", iso_day("2023-12-01"),
                   dec("11700")}};
    const ordered_json j = ordered_json::parse(records::to_json(tax::year_report(t)));
    EXPECT_EQ(j["exempt"], "150000.00");
    EXPECT_EQ(j["interest_base"], "0.00");
    EXPECT_EQ(j["interest_tax"], "11700.00");
    // Both sides are ordered_json, so the order of the keys inside an item counts as well.
    EXPECT_EQ(j["self_pay"][0], (ordered_json{{"what", "проценты иностранных банков"},
                                      {"how", "3-НДФЛ до 30 апреля 2023"},
                                      {"due", "2023-07-15"},
                                      {"amount", "52000.00"}}));
    EXPECT_EQ(j["self_pay"][1]["due"], "2023-12-01");
    // The total is not set in the year above but summed from the items: 52,000 + 11,700 = 63,700.
    EXPECT_EQ(j["self_pay_total"], "63700.00");
}

TEST(TaxYearJson, ForecastBelowAndAtTheTopRate) {
    tax::TaxYear t = plain_year();
    // Designated initialisers must follow the order in which the struct declares its fields. The
    // figures hang together: 300,000 less 13 % is 261,000, and two points more on 300,000 take
    // 6,000 off the payout. The year ends at 2,300,000, below the threshold of 2,400,000, so
    // from_month is empty although a next rate exists.
    t.forecast = tax::SalaryForecast{.sample_month = iso_day("2022-04-01"),
                                     .monthly_net = dec("261000"),
                                     .monthly_gross = dec("300000"),
                                     .rate = 13,
                                     .next_rate = 15,
                                     .threshold = dec("2400000"),
                                     .from_month = std::nullopt,
                                     .payout_drop = dec("6000"),
                                     .year_end_gross = dec("2300000")};
    ordered_json j = ordered_json::parse(records::to_json(tax::year_report(t)));
    EXPECT_EQ(j["forecast"], (ordered_json{{"sample_month", "2022-04-01"},
                                   {"monthly_net", "261000.00"},
                                   {"monthly_gross", "300000.00"},
                                   {"rate", 13},
                                   {"next_rate", 15},
                                   {"threshold", "2400000.00"},
                                   {"from_month", nullptr},
                                   {"payout_drop", "6000.00"},
                                   {"year_end_gross", "2300000.00"}}));

    // At 22 there is no higher rate to move to, so the next rate, its threshold, the month and the
    // drop are all empty. The year-end figure is twelve times the monthly gross: 12 × 5,128,205 =
    // 61,538,460.
    t.forecast = tax::SalaryForecast{.sample_month = iso_day("2022-04-01"),
                                     .monthly_net = dec("4000000"),
                                     .monthly_gross = dec("5128205"),
                                     .rate = 22,
                                     .next_rate = std::nullopt,
                                     .threshold = std::nullopt,
                                     .from_month = std::nullopt,
                                     .payout_drop = std::nullopt,
                                     .year_end_gross = dec("61538460")};
    j = ordered_json::parse(records::to_json(tax::year_report(t)));
    EXPECT_EQ(j["forecast"]["rate"], json(22));
    for (const char* key : {"next_rate", "threshold", "from_month", "payout_drop"})
        EXPECT_EQ(j["forecast"][key], nullptr) << key;
    EXPECT_EQ(j["forecast"]["year_end_gross"], "61538460.00");
}

}  // namespace
}  // namespace korvelin
