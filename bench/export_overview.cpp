// The page while the books are written out: at a million operations (the large seeded
// world stretched to 1,200 months), an `overview` sent during a whole-history table
// export against one sent during a journal export of the same world. Each side is a fresh
// stand after its first figures (the overview of the last whole month), told to report
// its progress from the start (`--export-quiet-ms 0`); the export is sent, and once it
// tells its first progress (its first rows are written) the overview of the month before
// is sent and timed to its answer.
// Repetitions alternate which side goes first. Printed: each side's median time of that
// overview, one alone on a fresh stand beside them, and the medians of the pairs' ratio
// table over journal (goal: within 1.2, that is no slower by more than 20 %).
//
// The world is copied into a temp folder: made by `make-world large --months 1200
// FOLDER` and named by KORVELIN_WORLD_1M, or made here (in about a minute).
//
//   KORVELIN_WORLD_1M=/work/worlds/large1200 build-bench/bench/bench_export_overview
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/day.hpp"
#include "named_world.hpp"
#include "notation/day.hpp"
#include "process_pairs.hpp"
#include "store/query.hpp"
#include "store/schema.hpp"
#include "store/sqlite.hpp"
#include "support/must.hpp"
#include "support/running_program.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

using testing::must;
using Clock = std::chrono::steady_clock;

constexpr auto kGuard = std::chrono::minutes(10);

struct World {
    testing::TempDir dir;  // holds data/korvelin.db
    Day first;
    Day today;
    std::string last_month;    // the first figures' period
    std::string month_before;  // the period asked during the export
};

const World& world() {
    static const World* made = [] {
        auto* w = new World();
        const auto db_path = bench::copy_world_database("KORVELIN_WORLD_1M", 1200, w->dir.path());
        store::Connection db = must(store::schema::open(db_path));
        const auto rows = must(store::query_rows<std::string, std::string>(db, "SELECT MIN(date), MAX(date) FROM operation"));
        w->first = must(notation::parse_day(std::get<0>(rows.at(0))));
        const Day last = must(notation::parse_day(std::get<1>(rows.at(0))));
        w->today = day::add_days(last, 1);
        const Day this_month = day::from_ymd(static_cast<int>(last.year()), static_cast<unsigned>(last.month()), 1);
        const auto period = [](Day start) {
            return R"({"start":")" + notation::day_text(start) + R"(","end":")" +
                   notation::day_text(day::month_end(start)) + R"("})";
        };
        w->last_month = period(day::add_months_clamped(this_month, -1));
        w->month_before = period(day::add_months_clamped(this_month, -2));
        return w;
    }();
    return *made;
}

bool send(testing::RunningProgram& stand, int id, const std::string& cmd, const std::string& args) {
    return stand.send(R"({"id":)" + std::to_string(id) + R"(,"cmd":")" + cmd + R"(","args":)" + args + "}");
}

// Lines until the answer to `id` (true when it is an answer, not an error) or `event`.
enum class Met { answer, event, failed };
Met until(testing::RunningProgram& stand, int id, std::string_view event = {}) {
    const std::string ok = R"({"id":)" + std::to_string(id) + R"(,"ok":)";
    for (;;) {
        std::optional<std::string> line = stand.next_line(kGuard);
        if (!line) return Met::failed;
        if (!event.empty() && line->starts_with(R"({"event":")" + std::string(event) + "\"")) return Met::event;
        if (line->starts_with(R"({"id":)" + std::to_string(id) + ","))
            return line->starts_with(ok) ? Met::answer : Met::failed;
    }
}

enum class Form { none, table, journal };

// A fresh stand up to its first figures, then (unless `form` is none) the export, and the
// month before's overview once the export is writing: that overview's time in ms.
std::optional<double> overview_during(const World& w, Form form, std::string& failure) {
    testing::TempDir files;
    testing::RunningProgram stand(KORVELIN_STAND, testing::environment_without({"KORVELIN_DATA", "KORVELIN_ANON"}),
                                  {"--data", w.dir.path().string(), "--today", notation::day_text(w.today),
                                   "--export-quiet-ms", "0"});
    if (!stand.started() || !send(stand, 1, "overview", w.last_month) || until(stand, 1) != Met::answer) {
        failure = "no first figures: " + stand.standard_error();
        return std::nullopt;
    }
    if (form == Form::table) {
        const std::string query = R"({"start":")" + notation::day_text(w.first) + R"(","end":")" +
                                  notation::day_text(w.today) + R"("})";
        send(stand, 2, "export_books",
             R"({"format":"csv","query":)" + query + R"(,"path":")" + (files / "ops.csv").string() + R"("})");
    } else if (form == Form::journal) {
        send(stand, 2, "export_books", R"({"format":"journal","path":")" + (files / "books.journal").string() + R"("})");
    }
    if (form != Form::none && until(stand, 2, "export-progress") != Met::event) {
        failure = "the export told no progress: " + stand.standard_error();
        return std::nullopt;
    }
    const auto sent = Clock::now();
    send(stand, 3, "overview", w.month_before);
    // The export's own answer may come first: it is passed over on the way.
    std::optional<std::string> line;
    for (;;) {
        line = stand.next_line(kGuard);
        if (!line || line->starts_with(R"({"id":3,)")) break;
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
    if (!line || !line->starts_with(R"({"id":3,"ok":)")) {
        failure = "no overview during the export: " + stand.standard_error();
        return std::nullopt;
    }
    if (stand.finish() != 0) {
        failure = "the stand ended badly: " + stand.standard_error();
        return std::nullopt;
    }
    return ms;
}

void BM_OverviewDuringExport(benchmark::State& state) {
    const World& w = world();
    std::vector<double> alone, during_journal, during_table, ratio;
    int pair = 0;
    for (auto _ : state) {
        std::string failure;
        std::optional<double> journal, table;
        if (pair++ % 2 == 0) {
            journal = overview_during(w, Form::journal, failure);
            table = overview_during(w, Form::table, failure);
        } else {
            table = overview_during(w, Form::table, failure);
            journal = overview_during(w, Form::journal, failure);
        }
        const std::optional<double> quiet = overview_during(w, Form::none, failure);
        if (!journal || !table || !quiet) {
            state.SkipWithError(failure.c_str());
            return;
        }
        alone.push_back(*quiet);
        during_journal.push_back(*journal);
        during_table.push_back(*table);
        ratio.push_back(*table / *journal);
    }
    state.counters["overview_alone_ms"] = bench::median(alone);
    state.counters["overview_during_journal_ms"] = bench::median(during_journal);
    state.counters["overview_during_table_ms"] = bench::median(during_table);
    state.counters["table_over_journal"] = bench::median(ratio);
}

BENCHMARK(BM_OverviewDuringExport)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace korvelin
