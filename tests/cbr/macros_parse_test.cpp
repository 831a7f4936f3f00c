/*
 * Checks the parts of the macro refresh that need neither a database nor a fetch. Page text goes
 * through parse_table into points of month, key rate and inflation, while parse_number and
 * table_url are called directly. Each point is flattened into one string, so a whole result
 * compares as a list.
 */
#include <gtest/gtest.h>

#include "cbr/macros.hpp"
#include "support/fake_cbr.hpp"

namespace korvelin {
namespace {

std::string point_text(const cbr::MacroPoint& p) {
    return p.month + " " + p.key_rate.to_string() + " " + p.inflation.to_string();
}

TEST(MacroRefreshParse, RowsBecomeYearFirstMonthsWithPointDecimals) {
    std::string page = testing::key_rate_page({{"05.2024", "16,00", "8,30"},
                                               {"12.2024", "21,00", "-0,54"},
                                               {"01.2025", "21", "9,9"}});
    std::vector<std::string> rows;
    for (const auto& p : cbr::macros::parse_table(page)) rows.push_back(point_text(p));
    EXPECT_EQ(rows, (std::vector<std::string>{"2024-05 16.00 8.30", "2024-12 21.00 -0.54", "2025-01 21 9.9"}));
}

TEST(MacroRefreshParse, RowsThatDoNotMatchOrReadAreIgnored) {
    // Every row but the last breaks one thing: an attribute on tr or td, an empty cell, a space
    // inside a cell, a number with two commas. Whitespace between cells, as in the last row, is
    // accepted.
    std::string page =
        "<tr class=\"x\"><td>01.2024</td><td>16,00</td><td>7,40</td></tr>"
        "<tr><td align=\"right\">02.2024</td><td>16,00</td><td>7,70</td></tr>"
        "<tr><td>03.2024</td><td></td><td>7,70</td></tr>"
        "<tr><td>04.2024</td><td> 16,00</td><td>7,80</td></tr>"
        "<tr><td>05.2024</td><td>1,2,3</td><td>8,30</td></tr>"
        "<tr><td>06.2024</td><td>16,00</td><td>8,5,9</td></tr>"
        "<tr>\n  <td>07.2024</td> \r\n <td>18,00</td>\n<td>9,13</td></tr>";
    std::vector<std::string> rows;
    for (const auto& p : cbr::macros::parse_table(page)) rows.push_back(point_text(p));
    EXPECT_EQ(rows, std::vector<std::string>{"2024-07 18.00 9.13"});
    EXPECT_TRUE(cbr::macros::parse_table("<html>другая страница</html>").empty());
}

TEST(MacroRefreshParse, NumbersTakeACommaAndSurroundingSpace) {
    // The outer space accepted here still makes parse_table drop a row, as with 04.2024 above.
    EXPECT_EQ(cbr::macros::parse_number(" 16,00 ")->to_string(), "16.00");
    EXPECT_EQ(cbr::macros::parse_number("-0,54")->to_string(), "-0.54");
    EXPECT_FALSE(cbr::macros::parse_number("1,2,3"));
    EXPECT_FALSE(cbr::macros::parse_number(""));
}

TEST(MacroRefreshParse, AddressCoversDecemberTwoYearsBackToToday) {
    cbr::Site site;
    EXPECT_EQ(cbr::macros::table_url(site, day::from_ymd(2026, 3, 15)),
              "https://www.cbr.ru/hd_base/infl/?UniDbQuery.Posted=True&UniDbQuery.From=01.12.2024&UniDbQuery.To=15.03.2026");
}

}  // namespace
}  // namespace korvelin
