// Statements list what was made within their period, each row under its book day,
// which may fall after the period. Consecutive and overlapping statements must keep
// every such operation once, in any order and whenever each statement was made.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "store/import/save.hpp"
#include "store/query.hpp"
#include "store/schema.hpp"
#include "support/days.hpp"
#include "support/statement_values.hpp"
#include "support/pipeline_fixture.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace korvelin::store::import {
namespace {

using testing::operation;
using testing::statement;

using testing::ymd;

// Made on `made`, booked on `booked` (the same day when not given).
statement::ParsedOperation op(Day made, std::int64_t kopecks, const char* description, std::optional<Day> booked = std::nullopt) {
    return operation(made, booked.value_or(made), kopecks, description);
}

// The stray: paid late on the last day of March, booked in April.
const statement::ParsedOperation kLatePayment = op(ymd(2024, 3, 31), -25'000, "Оплата поздно вечером", ymd(2024, 4, 2));

const std::vector<statement::ParsedOperation> kMarchRows = {
    op(ymd(2024, 3, 5), 3'000'000, "Зарплата"),
    op(ymd(2024, 3, 15), -114'050, "Кафе", ymd(2024, 3, 16)),
    op(ymd(2024, 3, 31), -80'000, "Продукты"),
    kLatePayment,
};
const std::vector<statement::ParsedOperation> kAprilRows = {
    op(ymd(2024, 4, 1), -30'000, "Такси", ymd(2024, 4, 2)),
    op(ymd(2024, 4, 2), -45'000, "Аптека"),
    op(ymd(2024, 4, 2), -20'000, "Кофе"),
    op(ymd(2024, 4, 2), -20'000, "Кофе"),
    op(ymd(2024, 4, 30), -50'000, "Кино", ymd(2024, 5, 2)),
};

statement::Statement march_made_on(Day created) { return statement(ymd(2024, 3, 1), ymd(2024, 3, 31), created, kMarchRows); }
const statement::Statement kApril = statement(ymd(2024, 4, 1), ymd(2024, 4, 30), ymd(2024, 5, 1), kAprilRows);

// From mid-March to mid-April, listing the late payment too.
statement::Statement mid_march_to_mid_april() {
    std::vector<statement::ParsedOperation> rows;
    for (const auto* source : {&kMarchRows, &kAprilRows}) {
        for (const statement::ParsedOperation& row : *source) {
            if (!(row.date < ymd(2024, 3, 15)) && !(ymd(2024, 4, 15) < row.date)) rows.push_back(row);
        }
    }
    return statement(ymd(2024, 3, 15), ymd(2024, 4, 15), ymd(2024, 4, 16), rows);
}

std::string row_text(const std::string& made, const std::string& booked, std::int64_t kopecks,
                     const std::string& description) {
    return ::fmt::format("{} {} {} {}", made, booked, kopecks, description);
}

// Each listed operation once: as many copies of a row as the statement listing most.
std::vector<std::string> listed_once(const std::vector<statement::Statement>& statements) {
    std::vector<std::string> all;
    for (const statement::Statement& s : statements) {
        std::vector<std::string> rows;
        for (const statement::ParsedOperation& o : s.operations) {
            rows.push_back(row_text(day::iso(o.date), day::iso(operation_day(o)), *o.amount.mantissa_i64(),
                                    o.description));
        }
        std::ranges::sort(rows);
        std::vector<std::string> merged;
        std::ranges::set_union(all, rows, std::back_inserter(merged));
        all = std::move(merged);
    }
    return all;
}

std::vector<std::string> stored_rows(Connection& db) {
    auto rows = query_rows<std::string, std::string, std::int64_t, std::string>(
        db, "SELECT date, book_date, amount, description FROM operation");
    EXPECT_TRUE(rows) << rows.error();
    std::vector<std::string> out;
    for (const auto& [made, booked, kopecks, description] : *rows) {
        out.push_back(row_text(made, booked, kopecks, description));
    }
    std::ranges::sort(out);
    return out;
}

struct Step {
    statement::Statement statement;
    std::string file;  // digest of the file it came in
    std::uint64_t added;
    std::uint64_t replaced;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

void run(const Case& c) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    Connection db = *schema::open_rw(dir / "korvelin.db", files::real_writer(), testing::write_key());
    const registry::Registry registry = testing::card_registry();
    std::vector<statement::Statement> imported;
    for (const Step& step : c.steps) {
        SCOPED_TRACE(step.file);
        auto outcome = save_statement(db, step.statement, registry, step.file, std::nullopt, testing::kImportStamp);
        ASSERT_TRUE(outcome) << outcome.error();
        EXPECT_EQ(outcome->state, SaveState::stored);
        EXPECT_EQ(outcome->conflicts, std::vector<Day>{});
        EXPECT_EQ(outcome->added, step.added);
        EXPECT_EQ(outcome->replaced, step.replaced);
        imported.push_back(step.statement);
        EXPECT_EQ(stored_rows(db), listed_once(imported));
    }
}

TEST(StatementBoundary, ConsecutiveMonthsKeepARowBookedInTheNext) {
    const statement::Statement made_first = march_made_on(ymd(2024, 4, 1));  // 2 April is after its creation
    const statement::Statement made_later = march_made_on(ymd(2024, 4, 5));  // 2 April is before its creation
    const Case cases[] = {
        {"March made on the 1st, then April", {{made_first, "march", 4, 0}, {kApril, "april", 5, 0}}},
        {"April, then March made on the 1st", {{kApril, "april", 5, 0}, {made_first, "march", 4, 0}}},
        {"March made on the 5th, then April", {{made_later, "march", 4, 0}, {kApril, "april", 5, 0}}},
        {"April, then March made on the 5th", {{kApril, "april", 5, 0}, {made_later, "march", 4, 0}}},
        {"March again as another file after April",
         {{made_first, "march", 4, 0}, {kApril, "april", 5, 0}, {made_later, "march again", 0, 0}}},
        {"March again after April came first",
         {{kApril, "april", 5, 0}, {made_later, "march", 4, 0}, {made_first, "march again", 0, 0}}},
        {"a later statement listing the late payment does not double it",
         {{made_first, "march", 4, 0}, {kApril, "april", 5, 0}, {mid_march_to_mid_april(), "middle", 0, 0}}},
        {"the late payment first from the middle statement, then from March",
         {{kApril, "april", 5, 0}, {mid_march_to_mid_april(), "middle", 3, 0}, {made_later, "march", 1, 0}}},
    };
    for (const Case& c : cases) run(c);
}

TEST(StatementBoundary, OrderedFromTheLastStoredDay) {
    // Statement A runs to the 15th; B was ordered from the 15th. A payment made on the
    // 14th and booked on the 15th is A's, and B, listing by the day made, leaves it out.
    const statement::ParsedOperation salary = op(ymd(2024, 3, 5), 3'000'000, "Зарплата");
    const statement::ParsedOperation payment = op(ymd(2024, 3, 14), -25'000, "Оплата накануне", ymd(2024, 3, 15));
    const statement::ParsedOperation coffee = op(ymd(2024, 3, 15), -20'000, "Кофе утром");
    const statement::ParsedOperation lunch = op(ymd(2024, 3, 15), -60'000, "Обед");
    const statement::ParsedOperation cinema = op(ymd(2024, 3, 20), -50'000, "Кино");
    // Made on the 15th it holds the morning only; made on the 16th the whole day.
    const statement::Statement a_on_the_day = statement(ymd(2024, 3, 1), ymd(2024, 3, 15), ymd(2024, 3, 15), {salary, payment, coffee});
    const statement::Statement a_next_day = statement(ymd(2024, 3, 1), ymd(2024, 3, 15), ymd(2024, 3, 16), {salary, payment, coffee, lunch});
    const statement::Statement b = statement(ymd(2024, 3, 15), ymd(2024, 3, 31), ymd(2024, 4, 1), {coffee, lunch, cinema});
    const Case cases[] = {
        {"A made on its last day, then B replaces that day's own rows",
         {{a_on_the_day, "a", 3, 0}, {b, "b", 3, 1}}},
        {"B, then A made on its last day", {{b, "b", 3, 0}, {a_on_the_day, "a", 2, 0}}},
        {"A made the next day, then B", {{a_next_day, "a", 4, 0}, {b, "b", 1, 0}}},
        {"B, then A made the next day", {{b, "b", 3, 0}, {a_next_day, "a", 2, 0}}},
    };
    for (const Case& c : cases) run(c);
}

}  // namespace
}  // namespace korvelin::store::import
