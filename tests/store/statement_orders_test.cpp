// Seeded runs: each draws one contract's operations over two and a half months (some
// booked a day or two after they were made, some identical pairs), cuts them into
// statements the way users order them, imports those in a random order, and finds after
// every import each operation listed so far stored exactly once, with no refusal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "store/import/fingerprint.hpp"
#include "store/import/save.hpp"
#include "store/query.hpp"
#include "store/schema.hpp"
#include "support/statement_values.hpp"
#include "support/pipeline_fixture.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace korvelin::store::import {
namespace {

constexpr std::uint32_t kSeed = 20240402;
constexpr int kRuns = 2000;
const Day kFirstDay = day::from_ymd(2024, 1, 1);
constexpr int kDays = 75;  // to the middle of March

using Multiset = std::map<std::string, int>;

struct Rng {
    std::mt19937 engine;
    // From lo to hi, both included.
    int pick(int lo, int hi) { return lo + static_cast<int>(engine() % static_cast<std::uint32_t>(hi - lo + 1)); }
};

// One contract's operations in the order they were made.
struct World {
    std::vector<statement::ParsedOperation> ops;
    std::vector<std::string> fps;
    std::vector<int> nth_of_day;  // position of each operation within its day
    // How many operations of a day a statement made that day already shows.
    std::map<Day, int> shown_on_the_day;
};

struct Drawn {
    std::string file;
    statement::Statement statement;
    std::vector<std::size_t> listed;  // indices into World::ops
};

World draw_world(Rng& rng) {
    static const char* const kTexts[] = {"Кофе", "Продукты", "Такси", "Аптека", "Перевод", "Кино"};
    World w;
    for (int i = 0; i < kDays; ++i) {
        const Day made = day::add_days(kFirstDay, i);
        int today = 0;
        for (int n = rng.pick(0, 3); n > 0; --n) {
            const int lag = std::max(0, rng.pick(-6, 2));  // mostly booked the same day
            const std::int64_t kopecks = rng.pick(0, 9) == 0 ? rng.pick(1, 900) * 1000 : -rng.pick(1, 900) * 100;
            const statement::ParsedOperation op = testing::operation(made, day::add_days(made, lag), kopecks, kTexts[rng.pick(0, 5)]);
            for (int copies = rng.pick(0, 9) == 0 ? 2 : 1; copies > 0; --copies) {
                w.ops.push_back(op);
                w.nth_of_day.push_back(today++);
            }
        }
        w.shown_on_the_day[made] = rng.pick(0, today);
    }
    for (const statement::ParsedOperation& op : w.ops) w.fps.push_back(fingerprint(op));
    return w;
}

// What a statement of [from, to] made on `created` lists: every operation made in its
// period, booked whenever; of its last day, when that is partial, what the day showed.
Drawn cut(const World& w, std::string file, Day from, Day to, Day created) {
    Drawn drawn{std::move(file), testing::statement(from, to, created, {}), {}};
    const Day last = statement::covered_to(created, to);
    const bool last_full = statement::is_full_day(last, last, created);
    for (std::size_t i = 0; i < w.ops.size(); ++i) {
        const Day made = w.ops[i].date;
        if (made < from || last < made) continue;
        if (made == last && !last_full && w.nth_of_day[i] >= w.shown_on_the_day.at(made)) continue;
        drawn.listed.push_back(i);
    }
    std::vector<statement::ParsedOperation> rows;
    for (const std::size_t i : drawn.listed) rows.push_back(w.ops[i]);
    drawn.statement = testing::statement(from, to, created, std::move(rows));
    return drawn;
}

// Made after its period's end, or (one time in three) on a day within it.
Day draw_created(Rng& rng, Day from, Day to) {
    if (rng.pick(0, 2) == 0) return day::add_days(from, rng.pick(0, static_cast<int>(day::days_between(from, to))));
    return day::add_days(to, rng.pick(0, 4));
}

std::vector<Drawn> draw_statements(Rng& rng, const World& w) {
    std::vector<Drawn> out;
    for (int n = rng.pick(2, 6); n > 0; --n) {
        const std::string file = ::fmt::format("file-{}", out.size());
        const int kind = out.empty() ? rng.pick(0, 1) : rng.pick(0, 3);
        if (kind == 0) {  // a calendar month
            const Day from = day::from_ymd(2024, static_cast<unsigned>(rng.pick(1, 3)), 1);
            const Day to = day::month_end(from);
            out.push_back(cut(w, file, from, to, day::add_days(to, rng.pick(0, 5))));
        } else if (kind == 1) {  // any period
            const Day from = day::add_days(kFirstDay, rng.pick(-3, kDays - 1));
            const Day to = day::add_days(from, rng.pick(0, 40));
            out.push_back(cut(w, file, from, to, draw_created(rng, from, to)));
        } else if (kind == 2) {  // ordered from the last day another one holds
            const Drawn& base = out[static_cast<std::size_t>(rng.pick(0, static_cast<int>(out.size()) - 1))];
            const Day from = covered_to(base.statement);
            const Day to = day::add_days(from, rng.pick(0, 30));
            out.push_back(cut(w, file, from, to, draw_created(rng, from, to)));
        } else {  // the same statement again as another file
            Drawn again = out[static_cast<std::size_t>(rng.pick(0, static_cast<int>(out.size()) - 1))];
            again.file = file;
            out.push_back(std::move(again));
        }
    }
    for (std::size_t i = out.size(); i > 1; --i) {
        std::swap(out[i - 1], out[static_cast<std::size_t>(rng.pick(0, static_cast<int>(i) - 1))]);
    }
    return out;
}

Multiset stored_fingerprints(Connection& db) {
    Multiset fps;
    auto rows = query_rows<std::string>(db, "SELECT fp FROM operation");
    if (!rows) {
        ADD_FAILURE() << rows.error();
        return fps;
    }
    for (const auto& [fp] : *rows) ++fps[fp];
    return fps;
}

std::string describe(const World& w, const std::vector<Drawn>& order) {
    std::string text = "operations:\n";
    for (std::size_t i = 0; i < w.ops.size(); ++i) {
        const statement::ParsedOperation& op = w.ops[i];
        text += ::fmt::format("  #{} made {} booked {} {} {}\n", i, day::iso(op.date), day::iso(*op.book_date),
                              op.amount.to_string(), op.description);
    }
    text += "statements in the order imported:\n";
    for (const Drawn& d : order) {
        const statement::Statement& s = d.statement;
        text += ::fmt::format("  {}: {} .. {} made {}, lists #{}\n", d.file, day::iso(s.period_from),
                              day::iso(s.period_to), day::iso(*s.created), ::fmt::join(d.listed, " #"));
    }
    return text;
}

// Imports the statements in order; an empty text when every step kept each listed
// operation exactly once, else what went wrong.
std::string import_all(Connection& db, const registry::Registry& registry, const World& w,
                       const std::vector<Drawn>& order) {
    std::vector<bool> listed(w.ops.size(), false);
    for (const Drawn& d : order) {
        auto outcome = save_statement(db, d.statement, registry, d.file, std::nullopt, testing::kImportStamp);
        if (!outcome) return ::fmt::format("{}: {}", d.file, outcome.error());
        if (outcome->state != SaveState::stored) {
            std::vector<std::string> days;
            for (const Day c : outcome->conflicts) days.push_back(day::iso(c));
            return ::fmt::format("{} refused, days {}", d.file, ::fmt::join(days, ", "));
        }
        for (const std::size_t i : d.listed) listed[i] = true;
        Multiset expected;
        for (std::size_t i = 0; i < w.ops.size(); ++i) {
            if (listed[i]) ++expected[w.fps[i]];
        }
        const Multiset stored = stored_fingerprints(db);
        if (stored != expected) {
            std::string rows;
            for (std::size_t i = 0; i < w.ops.size(); ++i) {
                const std::string& fp = w.fps[i];
                const int want = expected.contains(fp) ? expected.at(fp) : 0;
                const int have = stored.contains(fp) ? stored.at(fp) : 0;
                if (want != have) rows += ::fmt::format(" #{} stored {} of {};", i, have, want);
            }
            return ::fmt::format("after {}:{}", d.file, rows);
        }
    }
    return {};
}

TEST(StatementOrders, EveryListedOperationStoredOnceInAnyOrder) {
    testing::TempDir dir;
    Connection db = *schema::open_rw(dir / "korvelin.db", files::real_writer(), testing::write_key());
    const registry::Registry registry = testing::card_registry();
    int failures = 0;
    for (int run = 0; run < kRuns && failures < 3; ++run) {
        Rng rng{std::mt19937(kSeed + static_cast<std::uint32_t>(run))};
        const World w = draw_world(rng);
        const std::vector<Drawn> order = draw_statements(rng, w);
        // Each run in one write transaction, rolled back: the same file, no disk syncs.
        auto tx = Transaction::begin(db, TxBehavior::immediate);
        ASSERT_TRUE(tx) << tx.error();
        const std::string fault = import_all(db, registry, w, order);
        if (!fault.empty()) {
            ++failures;
            ADD_FAILURE() << ::fmt::format("seed {} run {} (drawn from seed + run alone): {}\n{}", kSeed, run, fault,
                                           describe(w, order));
        }
    }
}

}  // namespace
}  // namespace korvelin::store::import
