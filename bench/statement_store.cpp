// Storing one statement of 5,000 operations into a database that already holds
// 100,000 operations of the same contract: the day-by-day comparison and the writes.
// Arg 0: the statement's days are all new; arg 1: its first half repeats the last
// stored statement's days row for row. Also one statement of 100,000 operations, 300 a
// day, stored into a fresh database (a long bank file's import, the writer alone).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "store/import/save.hpp"
#include "store/schema.hpp"
#include "support/statement_values.hpp"
#include "support/pipeline_fixture.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace {

namespace fs = std::filesystem;
using namespace korvelin;
using statement::ParsedOperation;
using statement::Statement;

constexpr int kStatementRows = 5000;
constexpr int kStoredStatements = 20;  // 100,000 operations
// Must stay even and divide kStatementRows: overlapping() moves a period by half of it, and equal
// days of 250 rows make ten days hold exactly 2,500 operations.
constexpr int kDaysPerStatement = 20;  // 250 rows a day

const Day kFirstDay = day::from_ymd(2022, 1, 1);

// Statement number `n` covers days [20n, 20n + 20) from the first day, fully.
Statement statement_number(int n) {
    // The period and creation day from the helper are overwritten below, so only its other fields
    // survive.
    Statement s = testing::statement(1, 1, 2, {});
    s.period_from = day::add_days(kFirstDay, n * kDaysPerStatement);
    // Both ends are inclusive, hence the minus one: statement 20 covers days 400 to 419,
    // 2023-02-05 to 2023-02-24, and shares no day with statement 19.
    s.period_to = day::add_days(s.period_from, kDaysPerStatement - 1);
    s.created = day::add_days(s.period_to, 1);
    for (int i = 0; i < kStatementRows; ++i) {
        ParsedOperation op;
        // Rows are dealt round the days like cards, so the operations are not in date order: rows
        // 0, 20 and 40 all fall on the first day.
        op.date = day::add_days(s.period_from, i % kDaysPerStatement);
        // The clock wraps after 1,440 rows, so rows 0 and 1440 share both a day and 00:00; their
        // amounts and descriptions still tell them apart.
        op.time = ::fmt::format("{:02}:{:02}", i / 60 % 24, i % 60);
        op.amount = Decimal::from_kopecks(-(10'000 + i));
        op.card = "1234";
        // Amounts and times repeat from one statement to the next; the statement number in the
        // text keeps their rows different.
        op.description = ::fmt::format("Покупка {} в магазине № {}", n, i);
        s.operations.push_back(std::move(op));
    }
    return s;
}

// Statement number n, shifted back by half a period.
Statement overlapping(int n) {
    Statement s = statement_number(n);
    Statement earlier = statement_number(n - 1);
    // Has to come before the filter below, which compares against the moved start: for n = 20 it
    // goes from day 400 back to day 390.
    s.period_from = day::add_days(s.period_from, -kDaysPerStatement / 2);
    std::vector<ParsedOperation> ops;
    for (const auto& op : earlier.operations) {
        // Keeps days 390 to 399 of statement 19, which is 2,500 rows. They equal the stored ones
        // because statement_number() builds the same rows for the same n.
        if (!(op.date < s.period_from)) ops.push_back(op);
    }
    for (const auto& op : s.operations) {
        // Tops up to 5,000 with the first 2,500 rows of statement n; being dealt round, they put
        // 125 rows on each of its 20 days.
        if (ops.size() < static_cast<std::size_t>(kStatementRows)) ops.push_back(op);
    }
    s.operations = std::move(ops);
    // Those rows reach the last day, so the end stays at day 419 rather than 409 and the period
    // spans 30 days.
    s.period_to = std::max(s.period_to, day::add_days(s.period_from, kDaysPerStatement - 1));
    return s;
}

const fs::path& template_db(const testing::TempDir& dir, const registry::Registry& registry) {
    // Built on the first call only; later calls return the same path and ignore their arguments.
    // The database object is local to the lambda, so it is destroyed before a caller can copy the
    // file.
    static const fs::path path = [&] {
        fs::path p = dir / "template.db";
        auto db = store::schema::open_rw(p, files::real_writer(), testing::write_key());
        if (!db) throw std::runtime_error(db.error());
        for (int n = 0; n < kStoredStatements; ++n) {
            auto saved = store::import::save_statement(*db, statement_number(n), registry,
                                                       ::fmt::format("stored-{}", n), std::nullopt, testing::kImportStamp);
            if (!saved) throw std::runtime_error(saved.error());
        }
        return p;
    }();
    return path;
}

// Saves `incoming` into the database `fresh` makes before each repetition (untimed).
void time_saves(benchmark::State& state, const Statement& incoming, const std::function<fs::path()>& fresh) {
    const registry::Registry registry = testing::card_registry();
    std::uint64_t added = 0;
    for (auto _ : state) {
        // Making and opening the database stays off the clock. The handle belongs to the loop
        // body, so it is destroyed before the next pass replaces the file, and that destruction
        // falls in the timed part.
        state.PauseTiming();
        auto db = store::schema::open_rw(fresh(), files::real_writer(), testing::write_key());
        if (!db) throw std::runtime_error(db.error());
        state.ResumeTiming();
        auto saved = store::import::save_statement(*db, incoming, registry, "incoming", std::nullopt, testing::kImportStamp);
        // A save can succeed as a result and still not store the statement; timing that would
        // measure other work, so it counts as a failure too.
        if (!saved || saved->state != store::import::SaveState::stored) {
            state.SkipWithError(saved ? "not stored" : saved.error().c_str());
            // SkipWithError does not leave the loop by itself.
            break;
        }
        added = saved->added;
    }
    state.counters["added"] = static_cast<double>(added);
}

void BM_SaveStatement(benchmark::State& state) {
    // Static because the library may call this function several times, for each argument and while
    // choosing an iteration count; the 100,000 stored operations are then written once.
    static testing::TempDir dir;
    const fs::path& stored = template_db(dir, testing::card_registry());
    const Statement incoming = state.range(0) == 0 ? statement_number(kStoredStatements) : overlapping(kStoredStatements);
    time_saves(state, incoming, [&] {
        const fs::path work = dir / "work.db";
        // The previous pass left its grown work.db here; overwriting it gives every pass the same
        // starting contents.
        fs::copy_file(stored, work, fs::copy_options::overwrite_existing);
        return work;
    });
}
BENCHMARK(BM_SaveStatement)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

Statement long_statement() {
    constexpr int kRows = 100'000;
    constexpr int kRowsPerDay = 300;
    // Row 99,999 falls on day 99,999 / 300 = 333, so the period has 334 days and the last one
    // holds only 100 rows.
    Statement s = testing::statement(kFirstDay, day::add_days(kFirstDay, (kRows - 1) / kRowsPerDay), std::nullopt, {});
    for (int i = 0; i < kRows; ++i) {
        ParsedOperation op;
        op.date = day::add_days(kFirstDay, i / kRowsPerDay);
        // Every third row is an income of 150,000 kopecks; the others are expenses of 100 to
        // 95,863 kopecks, for example -237 for row 1.
        op.amount = Decimal::from_kopecks(i % 3 == 0 ? 150'000 : -(100 + (i % 700) * 137));
        op.description = ::fmt::format("{} {}", i % 3 == 0 ? "Пополнение" : "Покупка", i);
        s.operations.push_back(std::move(op));
    }
    return s;
}

void BM_SaveLongStatementIntoFreshDatabase(benchmark::State& state) {
    static testing::TempDir dir;
    time_saves(state, long_statement(), [&] {
        const fs::path work = dir / "fresh.db";
        // Does nothing when the file is absent, as on the first pass; afterwards open_rw() starts
        // from a path with no file.
        fs::remove(work);
        return work;
    });
}
// A fixed count spares the trial runs that would otherwise look for one, each of which would build
// the 100,000 rows again.
BENCHMARK(BM_SaveLongStatementIntoFreshDatabase)->Iterations(7)->Unit(benchmark::kMillisecond);

}  // namespace
