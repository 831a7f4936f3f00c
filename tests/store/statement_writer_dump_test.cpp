// Long statements stored one after another over overlapping days, and every column of
// every row the writer leaves behind compared with a digest recorded once from the writer
// that ran one statement per operation: ids, texts, NULLs against empty texts, day
// decisions, replacements, refusals. A change of how rows are written must not change
// one byte of what is stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/sha256.hpp"
#include "store/import/save.hpp"
#include "store/schema.hpp"
#include "support/db_builder.hpp"
#include "support/pipeline_fixture.hpp"
#include "support/statement_values.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace korvelin::store::import {
namespace {

const Day kFirst = day::from_ymd(2024, 1, 1);

Day nth_day(int n) { return day::add_days(kFirst, n); }

// Row `i` of day `n`: every optional field present on some rows and absent on others,
// an empty text beside an absent one, a twin row on each day, a row booked a day late.
statement::ParsedOperation row(int n, int i) {
    if (i == 12) return row(n, 11);
    statement::ParsedOperation op = testing::operation(nth_day(n), std::nullopt, -(1'000 + n * 97 + i * 13),
                                                       ::fmt::format("Покупка {} в магазине | {}", i, n));
    if (i % 3 == 0) op.time = ::fmt::format("{:02}:{:02}", i % 24, (i * 7) % 60);
    if (i % 5 == 0) {
        op.op_amount = Decimal::from_kopecks(100 + i);
        op.op_currency = i % 10 == 0 ? "USD" : "$";
    }
    if (i % 4 == 0) op.card = "*1234";
    if (i % 6 == 0) op.kind = statement::OpKind::card_purchase;
    if (i % 7 == 0) op.doc_id = i % 14 == 0 ? std::string() : ::fmt::format("D{}-{}", n, i);
    if (i == 11) op.description.clear();
    if (i == 20) op.book_date = nth_day(n + 1);
    return op;
}

// Days [from, to] with `per_day` rows each; `changed` days get one row of their own.
std::vector<statement::ParsedOperation> rows(int from, int to, int per_day, std::vector<int> changed = {}) {
    std::vector<statement::ParsedOperation> ops;
    for (int n = from; n <= to; ++n) {
        for (int i = 0; i < per_day; ++i) ops.push_back(row(n, i));
        if (std::find(changed.begin(), changed.end(), n) != changed.end())
            ops.push_back(testing::operation(nth_day(n), std::nullopt, 77'700, "Возврат"));
    }
    return ops;
}

// Every column of every row of `table` in id order, each value with its kind.
std::string dump(Connection& db, std::string_view table) {
    auto stmt = db.prepare(::fmt::format("SELECT * FROM {} ORDER BY rowid", table));
    EXPECT_TRUE(stmt) << (stmt ? "" : stmt.error());
    std::string out;
    for (;;) {
        const Result<bool> more = stmt->step();
        EXPECT_TRUE(more);
        if (!more || !*more) return out;
        for (int c = 0; c < stmt->column_count(); ++c) {
            const Statement::Cell cell = stmt->cell(c);
            switch (cell.kind) {
            case Statement::CellKind::null: out += "N"; break;
            case Statement::CellKind::integer: out += ::fmt::format("I{}", cell.integer); break;
            case Statement::CellKind::text: out += ::fmt::format("T{}:{}", cell.text.size(), cell.text); break;
            case Statement::CellKind::other: out += "?"; break;
            }
            out += '\t';
        }
        out += '\n';
    }
}

TEST(StatementWriterDump, LongOverlappingStatementsStoreTheSameBytesAsEver) {
    testing::TempDir dir;
    Connection db = *schema::open_rw(dir / "korvelin.db", files::real_writer(), testing::write_key());
    const registry::Registry registry = testing::card_registry();
    const auto save = [&](const statement::Statement& s, const std::string& sha) {
        return save_statement(db, s, registry, sha, std::optional<std::string>("statements/" + sha + ".csv"),
                              testing::kImportStamp);
    };

    // Days 0..19 in full: 20 × 137 rows.
    statement::Statement first = testing::statement(nth_day(0), nth_day(19), nth_day(20), rows(0, 19, 137));
    first.opening = Decimal::from_kopecks(10'000'000);
    // Days 14..35, the last one a boundary day: 14..19 as stored, a row more on day 25.
    statement::Statement second = testing::statement(nth_day(14), nth_day(35), std::nullopt, rows(14, 35, 137, {25}));
    second.level = statement::Level::balance;
    second.note = "заметка";
    second.profile = "Карта CSV";
    second.bank_name = "Банк";
    // Day 35 again, changed (it replaces the boundary day whole), and days on to 40.
    statement::Statement third = testing::statement(nth_day(35), nth_day(40), nth_day(41), rows(35, 40, 129, {35, 38}));
    third.balance = std::pair{nth_day(40), Decimal::from_kopecks(5'000'000)};
    // A full stored day that differs: refused, nothing written.
    const statement::Statement clash = testing::statement(nth_day(3), nth_day(5), nth_day(6), rows(3, 5, 137, {4}));
    // Exactly 256 rows over two new days, then one row alone.
    const statement::Statement exact = testing::statement(nth_day(50), nth_day(51), nth_day(52), rows(50, 51, 128));
    const statement::Statement single = testing::statement(nth_day(60), nth_day(60), nth_day(61), rows(60, 60, 1));

    struct Step {
        const statement::Statement* statement;
        std::string sha;
        SaveState state;
        std::uint64_t added;
        std::uint64_t replaced;
    };
    const Step steps[] = {
        {&first, "first", SaveState::stored, 2'740, 0},
        {&second, "second", SaveState::stored, 2'193, 0},
        {&third, "third", SaveState::stored, 775, 136},
        {&third, "third", SaveState::known_file, 0, 0},
        {&clash, "clash", SaveState::conflict, 0, 0},
        {&exact, "exact", SaveState::stored, 256, 0},
        {&single, "single", SaveState::stored, 1, 0},
    };
    for (const Step& step : steps) {
        const Result<SaveOutcome> saved = save(*step.statement, step.sha);
        ASSERT_TRUE(saved) << step.sha << ": " << saved.error();
        EXPECT_EQ(saved->state, step.state) << step.sha;
        EXPECT_EQ(saved->added, step.added) << step.sha;
        EXPECT_EQ(saved->replaced, step.replaced) << step.sha;
    }

    std::string all;
    for (const std::string_view table : {"account", "statement", "operation", "snapshot"}) {
        all += ::fmt::format("{}\n{}", table, dump(db, table));
    }
    EXPECT_EQ(testing::query_int(db, "SELECT COUNT(*) FROM operation"), 5'829);
    EXPECT_EQ(sha256::hex_of(all), "4dafcbf9ee54d04f42419f426f1a47bb7a4b380ed29cbbac8802245022adbbbd");
}

}  // namespace
}  // namespace korvelin::store::import
