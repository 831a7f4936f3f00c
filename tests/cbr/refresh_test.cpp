/*
 * Drives the rate refresh against a fake site and a test database. Statements decide which
 * currencies are needed; the refresh asks for the directory once to turn codes into the site's
 * ids, then sends one dated request per currency and commits that currency before the next. The
 * tests check both ends: the exact addresses the fake received, and the rate texts left in the
 * database.
 */
#include "cbr/refresh.hpp"

#include <gtest/gtest.h>

#include "base/day.hpp"
#include "cbr_db.hpp"
#include "support/fake_cbr.hpp"

namespace korvelin {
namespace {

using testing::FakeAnswer;
using testing::FakeCbr;
using testing::FakeRecord;

const std::string kDirectory = "/scripts/XML_valFull.asp";
// The id under which the fake's directory lists USD. Rate requests carry this id, not the currency
// code.
const std::string kUsd = "R01235";

struct RateRefreshTest : ::testing::Test {
    const Day today = day::from_ymd(2024, 6, 20);

    Result<std::vector<cbr::RateRefresh>> refresh() { return cbr::refresh_rates(t.db, today, fake.site()); }
    void serve(const std::string& id, const std::vector<FakeRecord>& records) {
        fake.set_dynamic(id, testing::cbr_dynamic_xml(id, records));
    }

    testing::CbrDb t;
    FakeCbr fake;
};

// Builds the address exactly as the fake records it. Days are written with slashes here, with dots
// in the answers and year first in the database.
std::string dynamic(const char* from, const char* to, const std::string& id) {
    return std::string("/scripts/XML_dynamic.asp?date_req1=") + from + "&date_req2=" + to + "&VAL_NM_RQ=" + id;
}

TEST_F(RateRefreshTest, NewCurrencyAsksFromAWeekBeforeItsFirstStatement) {
    // The earliest dollar statement counts, not the first one added: 10 March less seven days is 3
    // March. The window ends the day after today, 21 June. The older rouble statement neither
    // widens it nor causes a request.
    t.add_statement("USD", "2024-05-01");
    t.add_statement("USD", "2024-03-10");
    t.add_statement("RUB", "2020-01-01");
    serve(kUsd, {{"14.06.2024", "1", "89,0000"}, {"15.06.2024", "1", "89,1500"}, {"20.06.2024", "1", "87,9000"}});

    auto result = refresh();
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(fake.targets(), (std::vector<std::string>{kDirectory, dynamic("03/03/2024", "21/06/2024", kUsd)}));
    ASSERT_EQ(result->size(), 1u);
    EXPECT_EQ(result->at(0).currency, "USD");
    EXPECT_EQ(result->at(0).changed, 3u);
    EXPECT_EQ(result->at(0).last_day, day::from_ymd(2024, 6, 20));
    EXPECT_EQ(t.rates("USD"), (std::map<std::string, std::string>{
                                  {"2024-06-14", "89"}, {"2024-06-15", "89.15"}, {"2024-06-20", "87.9"}}));
    // The refresh must close its own transaction, or the next one on this connection could not
    // begin.
    EXPECT_FALSE(t.db.in_transaction());
}

TEST_F(RateRefreshTest, RerunCountsOnlyNewAndCorrectedRates) {
    t.add_statement("USD", "2024-06-01");
    serve(kUsd, {{"14.06.2024", "1", "89,0000"}, {"15.06.2024", "1", "89,1500"}});
    ASSERT_TRUE(refresh());

    auto again = refresh();
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->at(0).changed, 0u);

    // The 14th comes back unchanged and is not counted; only the 15th, going from 89.15 to 89.2,
    // is. A rate already stored is overwritten when the site corrects it.
    serve(kUsd, {{"14.06.2024", "1", "89,0000"}, {"15.06.2024", "1", "89,2000"}});
    auto corrected = refresh();
    ASSERT_TRUE(corrected) << corrected.error();
    EXPECT_EQ(corrected->at(0).changed, 1u);
    EXPECT_EQ(t.rates("USD").at("2024-06-15"), "89.2");
}

TEST_F(RateRefreshTest, LastStoredDayStartsTheWindowAWeekEarlier) {
    t.add_statement("USD", "2023-01-10");
    // Once rates are stored, the last stored day replaces the first statement as the starting
    // point: 14 June less seven days is 7 June, and January 2023 no longer matters. The overlap is
    // what lets recent corrections be picked up.
    t.put_rate("USD", "2024-06-13", "88");
    t.put_rate("USD", "2024-06-14", "89");
    ASSERT_TRUE(refresh());
    EXPECT_EQ(fake.targets().at(1), dynamic("07/06/2024", "21/06/2024", kUsd));
}

TEST_F(RateRefreshTest, RateIsStoredPerOneUnitWithoutTrailingZeros) {
    t.add_statement("KZT", "2024-06-10");
    t.add_statement("USD", "2024-06-10");
    // The quote is for 100 units, so 61.6425 is divided by 100 and stored as 0.616425.
    serve("R01335", {{"14.06.2024", "100", "61,6425"}});
    // Dropping trailing zeros must stop at the decimal point: 100.0000 becomes 100, not 1.
    serve(kUsd, {{"14.06.2024", "1", "100,0000"}});
    auto result = refresh();
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(t.rates("KZT").at("2024-06-14"), "0.616425");
    EXPECT_EQ(t.rates("USD").at("2024-06-14"), "100");
}

TEST_F(RateRefreshTest, BodyWithoutRecordsCommitsAndChangesNothing) {
    t.add_statement("EUR", "2024-06-01");
    t.add_statement("USD", "2024-06-01");
    t.put_rate("USD", "2024-06-14", "89");
    auto result = refresh();  // the fake answers both with an empty ValCurs
    ASSERT_TRUE(result) << result.error();
    ASSERT_EQ(result->size(), 2u);
    EXPECT_EQ(result->at(0).currency, "EUR");
    EXPECT_EQ(result->at(0).changed, 0u);
    // The last day comes from what is stored, not from the answer. The euro has no rows and so no
    // day, while the dollar keeps its 14 June.
    EXPECT_EQ(result->at(0).last_day, std::nullopt);
    EXPECT_EQ(result->at(1).currency, "USD");
    EXPECT_EQ(result->at(1).changed, 0u);
    EXPECT_EQ(result->at(1).last_day, day::from_ymd(2024, 6, 14));
    EXPECT_EQ(t.rates("USD"), (std::map<std::string, std::string>{{"2024-06-14", "89"}}));
    EXPECT_FALSE(t.db.in_transaction());
}

TEST_F(RateRefreshTest, UnquotedCurrencyStopsAfterEarlierCurrenciesWereCommitted) {
    // Currencies are handled in order of their codes, so USD is finished before XAU fails and ZZZ
    // is never reached. The error covers the whole run, yet the dollar rates stay.
    t.add_statement("USD", "2024-06-10");
    t.add_statement("XAU", "2024-06-10");
    t.add_statement("ZZZ", "2024-06-10");
    serve(kUsd, {{"14.06.2024", "1", "89,0000"}});
    auto result = refresh();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "у ЦБ нет курса XAU");
    EXPECT_EQ(t.rates("USD"), (std::map<std::string, std::string>{{"2024-06-14", "89"}}));
    EXPECT_EQ(fake.targets().size(), 2u);  // nothing asked after XAU
}

TEST_F(RateRefreshTest, RoublesOnlySendsNoRequest) {
    auto empty = refresh();
    ASSERT_TRUE(empty) << empty.error();
    EXPECT_TRUE(empty->empty());

    t.add_statement("RUB", "2024-01-01");
    auto roubles = refresh();
    ASSERT_TRUE(roubles) << roubles.error();
    EXPECT_TRUE(roubles->empty());
    // Not even the directory is asked for when no foreign currency is needed.
    EXPECT_TRUE(fake.hits().empty());
}

TEST_F(RateRefreshTest, FirstDirectoryItemOfACodeWins) {
    t.add_statement("USD", "2024-06-10");
    // Two items share the code USD. The request must carry the first one's id, so a later
    // duplicate cannot redirect the currency.
    fake.set_directory(testing::cbr_directory_xml(
        {{"R01235", "USD", "Доллар США"}, {"R01235X", "USD", "Доллар США (другой)"}}));
    ASSERT_TRUE(refresh());
    EXPECT_EQ(fake.targets().at(1), dynamic("03/06/2024", "21/06/2024", "R01235"));
}

TEST_F(RateRefreshTest, RequestsCarryCurlsUserAgent) {
    t.add_statement("USD", "2024-06-10");
    ASSERT_TRUE(refresh());
    for (const auto& hit : fake.hits()) EXPECT_TRUE(hit.user_agent.starts_with("curl/")) << hit.user_agent;
}

TEST_F(RateRefreshTest, FailuresStoreNothingOfTheirCurrency) {
    struct Case {
        std::string path;  // answered with 404, or "" for a bad document
        std::string error;
    };
    for (const Case& c :
         {Case{kDirectory, "www.cbr.ru недоступен: curl: (22) The requested URL returned error: 404"},
          Case{"/scripts/XML_dynamic.asp", "www.cbr.ru недоступен: curl: (22) The requested URL returned error: 404"},
          Case{"", "курс ЦБ: нулевой номинал"}}) {
        testing::CbrDb db;
        FakeCbr site;
        db.add_statement("USD", "2024-06-10");
        if (c.path.empty())
            site.set_dynamic(kUsd, testing::cbr_dynamic_xml(kUsd, {{"13.06.2024", "1", "89,0000"},
                                                                   {"14.06.2024", "0", "89,0000"}}));
        else
            site.set_answer(c.path, FakeAnswer::NotFound);
        auto result = cbr::refresh_rates(db.db, today, site.site());
        ASSERT_FALSE(result) << c.error;
        EXPECT_EQ(result.error(), c.error);
        EXPECT_TRUE(db.rates("USD").empty());
    }
}

TEST_F(RateRefreshTest, UnreadableStoredDataFailsTheRefresh) {
    // There is no month 13. The directory has already been asked for when this day is read, which
    // accounts for the one request counted at the end.
    t.add_statement("USD", "2024-13-01");
    auto bad_day = refresh();
    ASSERT_FALSE(bad_day);
    EXPECT_TRUE(bad_day.error().starts_with("не дата 2024-13-01: ")) << bad_day.error();

    testing::CbrDb other;
    other.add_statement("USD", "2024-06-10");
    // A broken stored rate stops the refresh before any request is sent.
    other.put_rate("USD", "2024-06-14", "abc");
    auto bad_rate = cbr::refresh_rates(other.db, today, fake.site());
    ASSERT_FALSE(bad_rate);
    EXPECT_TRUE(bad_rate.error().starts_with("курс ЦБ USD 2024-06-14: ")) << bad_rate.error();
    EXPECT_EQ(fake.targets(), std::vector<std::string>{kDirectory});  // only the first database got that far
}

}  // namespace
}  // namespace korvelin
