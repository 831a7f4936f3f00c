/*
 * Runs the refresh from end to end against a fake site and a test database: the page is fetched,
 * parsed and written to cbr_macro, then read back as raw text by stored() or as values by latest
 * and key_rates. The day is fixed in the fixture, so the address asked for is the same on every
 * run.
 */
#include <gtest/gtest.h>

#include "base/day.hpp"
#include "cbr/macros.hpp"
#include "cbr_db.hpp"
#include "support/fake_cbr.hpp"

namespace korvelin {
namespace {

using testing::FakeCbr;

struct MacroRefreshTest : ::testing::Test {
    const Day today = day::from_ymd(2026, 3, 15);

    Result<std::uint64_t> refresh() { return cbr::macros::refresh(t.db, today, fake.site()); }
    std::vector<std::string> stored() {
        std::vector<std::string> rows;
        // Months are stored year first, so ordering them as text is also ordering them by date.
        auto stmt = t.db.prepare("SELECT month, key_rate, inflation FROM cbr_macro ORDER BY month");
        while (*stmt->step())
            rows.push_back(*stmt->get<std::string>(0) + " " + *stmt->get<std::string>(1) + " " +
                           *stmt->get<std::string>(2));
        return rows;
    }

    testing::CbrDb t;
    FakeCbr fake;
};

TEST_F(MacroRefreshTest, StoresThePagesMonthsAsTheyAreWritten) {
    // Five rows go in and two are stored: the others have an attribute on tr, an empty key rate
    // and a number with two commas. The returned count is therefore of months stored, not of rows
    // on the page.
    std::string page = testing::key_rate_page({{"05.2024", "16,00", "8,30"}, {"12.2024", "21,00", "-0,54"}}) +
                       "<tr class=\"odd\"><td>01.2025</td><td>21,00</td><td>9,92</td></tr>"
                       "<tr><td>02.2025</td><td></td><td>10,06</td></tr>"
                       "<tr><td>03.2025</td><td>1,2,3</td><td>10,34</td></tr>";
    fake.set_key_rate_page(page);
    auto count = refresh();
    ASSERT_TRUE(count) << count.error();
    EXPECT_EQ(*count, 2u);
    EXPECT_EQ(stored(), (std::vector<std::string>{"2024-05 16.00 8.30", "2024-12 21.00 -0.54"}));

    auto hits = fake.hits();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_TRUE(hits[0].target.ends_with("From=01.12.2024&UniDbQuery.To=15.03.2026")) << hits[0].target;
    EXPECT_EQ(hits[0].target,
              "/hd_base/infl/?UniDbQuery.Posted=True&UniDbQuery.From=01.12.2024&UniDbQuery.To=15.03.2026");
    EXPECT_EQ(hits[0].user_agent, "Mozilla/5.0");
}

TEST_F(MacroRefreshTest, StoredMonthIsReplacedAndOlderMonthsStay) {
    // May 2024 is on the page, so both of its values are overwritten. January 2020 is not on it
    // and must survive, since a refresh never clears the table first.
    testing::exec_sql(t.db,
                      "INSERT INTO cbr_macro VALUES ('2020-01', '6.25', '2.4');"
                      "INSERT INTO cbr_macro VALUES ('2024-05', '1', '1')");
    fake.set_key_rate_page(testing::key_rate_page({{"05.2024", "16,00", "8,30"}}));
    ASSERT_TRUE(refresh());
    EXPECT_EQ(stored(), (std::vector<std::string>{"2020-01 6.25 2.4", "2024-05 16.00 8.30"}));
}

TEST_F(MacroRefreshTest, OtherPageStoresNothingAndFailuresReadAsTheSites) {
    // A page without a matching row is a success with a count of zero. The count is the caller's
    // only sign that nothing was read.
    fake.set_key_rate_page("<html><body>Сайт на обслуживании</body></html>");
    auto other = refresh();
    ASSERT_TRUE(other) << other.error();
    EXPECT_EQ(*other, 0u);

    fake.set_answer("/hd_base/infl/", testing::FakeAnswer::NotFound);
    auto missing = refresh();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "www.cbr.ru недоступен: curl: (22) The requested URL returned error: 404");
    EXPECT_TRUE(stored().empty());
}

TEST_F(MacroRefreshTest, LatestIsTheGreatestReadableMonth) {
    auto empty = cbr::macros::latest(t.db);
    ASSERT_TRUE(empty) << empty.error();
    // Two layers are checked: the outer result says the query worked, the inner optional says
    // there is no month.
    EXPECT_FALSE(*empty);

    testing::exec_sql(t.db,
                      "INSERT INTO cbr_macro VALUES ('2025-12', '16.50', '5.59');"
                      "INSERT INTO cbr_macro VALUES ('2026-01', '16.00', '-0.54')");
    auto latest = cbr::macros::latest(t.db);
    ASSERT_TRUE(latest && *latest);
    EXPECT_EQ((*latest)->month, "2026-01");
    EXPECT_EQ((*latest)->key_rate.to_string(), "16.00");
    EXPECT_EQ((*latest)->inflation.to_string(), "-0.54");

    // The newest month cannot be read, and the answer is none. It does not fall back to 2026-01,
    // which is still stored and readable.
    testing::exec_sql(t.db, "INSERT INTO cbr_macro VALUES ('2026-02', 'abc', '6.0')");
    auto unreadable = cbr::macros::latest(t.db);
    ASSERT_TRUE(unreadable) << unreadable.error();
    EXPECT_FALSE(*unreadable);
}

TEST_F(MacroRefreshTest, LatestAndKeyRatesWithoutTheTable) {
    testing::TempDir dir;
    // A database at this older schema version has no cbr_macro; both readers answer as for an
    // empty table instead of failing.
    testing::make_db_at_version(dir / "old.db", 9);
    auto old = testing::open_plain(dir / "old.db");
    auto latest = cbr::macros::latest(old);
    ASSERT_TRUE(latest) << latest.error();
    EXPECT_FALSE(*latest);
    auto rates = cbr::macros::key_rates(old);
    ASSERT_TRUE(rates) << rates.error();
    EXPECT_TRUE(rates->empty());
}

TEST_F(MacroRefreshTest, KeyRatesSkipOnlyUnreadableMonths) {
    // February goes in before January, yet January must come first in the result, which is ordered
    // by month. Unlike latest, one unreadable month costs only itself here.
    testing::exec_sql(t.db,
                      "INSERT INTO cbr_macro VALUES ('2024-02', '16.00', '7.7');"
                      "INSERT INTO cbr_macro VALUES ('2024-01', '16', '7.4');"
                      "INSERT INTO cbr_macro VALUES ('2024-03', 'n/a', '7.7')");
    auto rates = cbr::macros::key_rates(t.db);
    ASSERT_TRUE(rates) << rates.error();
    ASSERT_EQ(rates->size(), 2u);
    EXPECT_EQ(rates->begin()->first, "2024-01");
    EXPECT_EQ(rates->at("2024-02").to_string(), "16.00");
}

}  // namespace
}  // namespace korvelin
