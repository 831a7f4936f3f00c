/*
 * Turns key rates held in a small database into the year's tax-free amount and compares the answer
 * with expected text. Each case fills the cbr_macro table through RatesDb or takes a database
 * without usable rates, then passes it with a year and a day to outcome, which flattens the nested
 * result into one line. The amount is 10,000 times the highest rate that counts, so 16 gives
 * 160000.00. The cases cover stored rates, the built-in rates behind them, and errors that must
 * come through.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cbr/macros.hpp"
#include "store/schema.hpp"
#include "support/db_builder.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"
#include "tax/tax_free_amount.hpp"
#include "tax_values.hpp"

namespace korvelin {
namespace {

using testing::iso_day;

using Rows = std::vector<std::pair<std::string, std::string>>;

// A database at the current schema with these key rates, as the program opens it.
struct RatesDb {
    // Declaration order matters: path is built from dir, and db is initialised by open(), which
    // already uses path. Destruction runs in reverse, so the connection goes before the directory.
    testing::TempDir dir;
    std::filesystem::path path = dir / "korvelin.db";
    store::Connection db = open();

    // Each starts as a copy of one fresh database, built once.
    store::Connection open() {
        // Function-local statics are set up on the first call, the directory before the file
        // inside it. The connection that creates the file is a temporary and ends with its
        // statement, before a copy is taken.
        static const testing::TempDir template_dir;
        static const std::filesystem::path fresh = [] {
            std::filesystem::path p = template_dir / "fresh.db";
            (void)testing::must(store::schema::open_rw(p, files::real_writer(), testing::write_key()));
            return p;
        }();
        std::filesystem::copy_file(fresh, path);
        return testing::must(store::schema::open_rw(path, files::real_writer(), testing::write_key()));
    }

    explicit RatesDb(const Rows& rows) {
        // The values are pasted into the SQL unescaped, so a row must not contain a quote.
        for (const auto& [month, rate] : rows)
            testing::exec_sql(db, "INSERT INTO cbr_macro(month, key_rate, inflation) VALUES ('" + month + "', '" +
                                      rate + "', '0')");
    }
};

// The result as one line: "amount rate final", "none", or "error: ...".
std::string outcome(store::Connection& db, std::int32_t year, const char* today) {
    auto r = tax::year::tax_free_amount(db, year, iso_day(today));
    if (!r) return "error: " + r.error();
    if (!*r) return "none";
    return (*r)->amount.to_string() + " " + (*r)->rate.to_string() + ((*r)->final ? " final" : " not final");
}

// The twelve keys that serve 2024, 2023-12 to 2024-11; the highest is 21 in October.
Rows rates_of_2024() {
    return {{"2023-12", "16.00"}, {"2024-01", "16.00"}, {"2024-02", "16.00"}, {"2024-03", "16.00"},
            {"2024-04", "16.00"}, {"2024-05", "17.00"}, {"2024-06", "18.00"}, {"2024-07", "18.00"},
            {"2024-08", "19.00"}, {"2024-09", "19.00"}, {"2024-10", "21.00"}, {"2024-11", "20.00"},
            // Serves 1 January 2025, never 2024.
            {"2024-12", "99.00"}};
}

// Takes the rows by value, so the caller's list keeps the month.
Rows without(Rows rows, const std::string& month) {
    std::erase_if(rows, [&](const auto& row) { return row.first == month; });
    return rows;
}

TEST(TaxFreeAmount, FromTheStoredKeyRates) {
    struct Case {
        const char* what;
        Rows rows;
        std::int32_t year;
        const char* today;
        const char* want;
    };
    // A month's key serves the first day of the next month. On 2024-06-15 the keys 2023-12 to
    // 2024-05 count, the highest is 17.00, and the 18.00 of 2024-06 waits for 1 July. One missing
    // key keeps the amount from being final, even when the highest rate is present or the year is
    // over. In the rounding case 211234.565 is a tie and goes to the even kopeck, 211234.56.
    const Case cases[] = {
        {"before the rule", {{"2021-12", "8.50"}, {"2022-05", "14.00"}}, 2022, "2023-06-01", "none"},
        {"only 1 January has come", {{"2023-12", "16"}, {"2024-01", "18"}}, 2024, "2024-01-01",
         "160000.00 16 not final"},
        {"every first day counted", rates_of_2024(), 2024, "2024-12-31", "210000.00 21.00 final"},
        {"one key missing", without(rates_of_2024(), "2024-05"), 2024, "2024-12-31", "210000.00 21.00 not final"},
        {"the missing key held the highest rate", without(rates_of_2024(), "2024-10"), 2024, "2025-03-01",
         "200000.00 20.00 not final"},
        {"1 June counts, 1 July is ahead", rates_of_2024(), 2024, "2024-06-15", "170000.00 17.00 not final"},
        {"compared as decimals, kept as stored", {{"2023-12", "16"}, {"2024-01", "16.50"}}, 2024, "2025-01-01",
         "165000.00 16.50 not final"},
        {"to kopecks, half to even", {{"2024-12", "21.1234565"}}, 2025, "2025-02-01",
         "211234.56 21.1234565 not final"},
        {"a year past the built-in table", {{"2026-12", "12.00"}}, 2027, "2027-01-02", "120000.00 12.00 not final"},
    };
    for (const Case& c : cases) {
        RatesDb t(c.rows);
        EXPECT_EQ(outcome(t.db, c.year, c.today), c.want) << c.what;
    }
}

TEST(TaxFreeAmount, BuiltInRatesWhenNoStoredRateApplies) {
    struct Case {
        std::int32_t year;
        const char* today;
        const char* want;
    };
    // A built-in rate becomes final on 1 January of the next year: 2024 is still open on
    // 2024-12-31, a day on which twelve stored keys already make it final.
    const Case cases[] = {
        {2023, "2024-01-01", "150000.00 15 final"},   {2024, "2025-01-01", "210000.00 21 final"},
        {2024, "2024-12-31", "210000.00 21 not final"}, {2026, "2027-01-01", "160000.00 16 final"},
        {2026, "2026-06-01", "160000.00 16 not final"}, {2025, "2024-12-31", "210000.00 21 not final"},
        {2027, "2028-01-01", "none"},                  {2022, "2024-01-01", "none"},
    };
    testing::TempDir dir;
    // This database has no cbr_macro table, which must count as having no rates and not as an
    // error.
    testing::make_db_at_version(dir / "old.db", 9);
    auto without_table = testing::open_plain(dir / "old.db");
    RatesDb empty(Rows{});
    // Rates of other years only: none serves the year asked for.
    RatesDb elsewhere(Rows{{"2020-01", "6.25"}, {"2030-12", "7.00"}});
    for (const Case& c : cases) {
        EXPECT_EQ(outcome(empty.db, c.year, c.today), c.want) << c.year << " on " << c.today << ", empty table";
        EXPECT_EQ(outcome(without_table, c.year, c.today), c.want) << c.year << " on " << c.today << ", no table";
        EXPECT_EQ(outcome(elsewhere.db, c.year, c.today), c.want) << c.year << " on " << c.today << ", other years";
    }
    // The year has not begun: its stored first-day rates wait for their days.
    RatesDb early(Rows{{"2024-12", "21.00"}});
    // The text shows which source answered: the stored rate would print as 21.00, the built-in one
    // prints as 21.
    EXPECT_EQ(outcome(early.db, 2025, "2024-12-31"), "210000.00 21 not final");
}

TEST(TaxFreeAmount, FailuresOfTheStoreAndOfTheStoredValue) {
    testing::TempDir dir;
    testing::make_db_at_version(dir / "old.db", 9);
    auto broken = testing::open_plain(dir / "old.db");
    // The table exists but lacks key_rate, so the read fails instead of passing for a missing
    // table.
    testing::exec_sql(broken, "CREATE TABLE cbr_macro (month TEXT PRIMARY KEY, inflation TEXT NOT NULL)");
    auto read = cbr::macros::key_rates(broken);
    ASSERT_FALSE(read);
    EXPECT_TRUE(read.error().starts_with("база: ")) << read.error();
    EXPECT_EQ(outcome(broken, 2024, "2025-01-01"), "error: " + read.error());
    // For 2022 a readable store gives "none", so the error here shows that a failed read is not
    // hidden by the year.
    EXPECT_EQ(outcome(broken, 2022, "2025-01-01"), "error: " + read.error());

    // This is 2^96 - 1. The amount would be ten thousand times larger, and the overflow has to
    // come back as an error.
    RatesDb huge(Rows{{"2023-12", "79228162514264337593543950335"}});
    EXPECT_EQ(outcome(huge.db, 2024, "2025-01-01"), "error: необлагаемая сумма: число слишком большое");
}

}  // namespace
}  // namespace korvelin
