// A fresh program's first answer: the stand started anew for each repetition, its today
// the day after the world's last, answering one `operations` of the world's last month
// (limit 50) with its output read whole, against `operation-scan` (bench/scan), a small
// program that links SQLite alone and reads every column of every operation of the same
// file. The two run in alternating pairs, each pair meeting the same load of the
// machine; the figures are the medians of the per-pair ratios, of the wall clock and of
// the processes' processor time (every thread, user and system), with the page faults of
// each side. The scan's count of cells and bytes is checked against the table, so a scan
// that skipped anything fails.
//
// The start's first figures the same way: the stand, its today the world's last
// operation day, answering the two calls the window sends together at start, the
// overview of that day's month so far and the month's latest eight operations, both
// answers read whole.
//
//   bench_first_book_load    the pairs at 60 and 120 months (50k and 100k operations),
//                            on the machine as it is and with 8 busy loops beside both
//                            sides, for the first answer and for the start's first
//                            figures; at the end the 120-month ratio over the 60-month
//                            one, and of the first figures the 120-month time over the
//                            60-month time
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/day.hpp"
#include "notation/day.hpp"
#include "store/query.hpp"
#include "store/schema.hpp"
#include "store/sqlite.hpp"
#include "support/seeded_world.hpp"
#include "process_pairs.hpp"

namespace korvelin {
namespace {

using bench::alternate_pairs;
using bench::timed;

// The scan's line as it must read: every column of every operation, a text or blob by
// its length, an integer or real as 8 bytes, a null as none.
Result<std::string> expected_scan(const std::filesystem::path& path) {
    KRV_TRY(store::Connection db, store::schema::open(path));
    KRV_TRY(auto names, (store::query_rows<std::string>(db, "SELECT name FROM pragma_table_info('operation')")));
    std::string bytes = "0";
    for (const auto& [name] : names) {
        const std::string column = "\"" + name + "\"";
        bytes += " + coalesce(sum(CASE typeof(" + column + ") WHEN 'text' THEN length(CAST(" + column +
                 " AS BLOB)) WHEN 'blob' THEN length(" + column + ") WHEN 'null' THEN 0 ELSE 8 END), 0)";
    }
    KRV_TRY(auto rows, (store::query_rows<std::int64_t, std::int64_t>(
                           db, "SELECT count(*) * " + std::to_string(names.size()) + ", " + bytes + " FROM operation")));
    const auto& [cells, sum] = rows.at(0);
    return std::to_string(cells) + " " + std::to_string(sum) + " ";
}

// The world's last operation day.
Result<Day> last_day(const std::filesystem::path& path) {
    KRV_TRY(store::Connection db, store::schema::open(path));
    KRV_TRY(auto rows, (store::query_rows<std::string>(db, "SELECT max(max(book_date), max(date)) FROM operation")));
    return notation::parse_day(std::get<0>(rows.at(0)));
}

// The day after the world's last operation, as the stand's --today.
Result<std::string> day_after_last(const std::filesystem::path& path) {
    KRV_TRY(Day last, last_day(path));
    return notation::day_text(day::add_days(last, 1));
}

// The wall and processor ratios of each run, by (busy loops, months), for the line on
// linearity at the end.
std::map<std::pair<int, int>, std::pair<double, double>>& ratios() {
    static std::map<std::pair<int, int>, std::pair<double, double>> kept;
    return kept;
}

// The stand, with `today`, answering `calls` and printing each of `expect`, against the
// scan of the same file, in alternating pairs with `busy` loops beside both sides; the
// counters on `state`. False when it could not run (the state says why).
bool stand_against_scan(benchmark::State& state, const std::filesystem::path& db, int busy, const std::string& today,
                        const std::string& calls, const std::vector<std::string>& expect) {
    const std::string data_dir = db.parent_path().parent_path().string();
    const std::vector<std::string> environment = testing::environment_without({"KORVELIN_DATA"});
    Result<std::string> scan_line = expected_scan(db);
    if (!scan_line) {
        state.SkipWithError(scan_line.error().c_str());
        return false;
    }
    auto stand = [&] {
        return timed(KORVELIN_STAND, environment, calls, {"--data", data_dir, "--today", today}, expect, state);
    };
    auto scanned = [&] {
        return timed(KORVELIN_OPERATION_SCAN, environment, "", {db.string()}, scan_line->c_str(), state);
    };
    bench::BusyLoops loops(busy);
    if (loops.started() != busy) {
        state.SkipWithError("busy loops not started");
        return false;
    }
    alternate_pairs(state, stand, scanned,
                    {"stand_ms", "scan_ms", "x_scan", "stand_cpu_ms", "scan_cpu_ms", "x_scan_cpu", "stand_faults",
                     "scan_faults"});
    double load[3] = {0, 0, 0};
    if (::getloadavg(load, 3) > 0) state.counters["load1"] = load[0];
    return true;
}

void BM_FirstBookLoad(benchmark::State& state) {
    const int months = static_cast<int>(state.range(0));
    const int busy = static_cast<int>(state.range(1));
    const std::filesystem::path& db = testing::large_world_db(months);
    Result<std::string> today = day_after_last(db);
    if (!today) {
        state.SkipWithError(today.error().c_str());
        return;
    }
    // The world's last month: it starts in January 2024.
    const Day last = day::add_months_clamped(day::from_ymd(2024, 1, 1), months - 1);
    const std::string call = R"({"id":1,"cmd":"operations","args":{"query":{"start":")" + notation::day_text(last) +
                             R"(","end":")" + notation::day_text(day::month_end(last)) + R"(","limit":50}}})" + "\n";
    if (!stand_against_scan(state, db, busy, *today, call, {"\"ok\""})) return;
    ratios()[{busy, months}] = {state.counters["x_scan"], state.counters["x_scan_cpu"]};
}

// 50k and 100k operations, on the machine as it is and with 8 busy loops beside both sides.
void worlds_and_loops(benchmark::internal::Benchmark* b) {
    b->ArgNames({"months", "busy"})
        ->Args({60, 0})
        ->Args({120, 0})
        ->Args({60, 8})
        ->Args({120, 8})
        ->Iterations(11)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

BENCHMARK(BM_FirstBookLoad)->Apply(worlds_and_loops);

// The start's first figures' ratios and own medians (wall, cpu), by (busy loops, months).
struct FiguresRun {
    double x_scan = 0;
    double x_scan_cpu = 0;
    double ms = 0;
    double cpu_ms = 0;
};
std::map<std::pair<int, int>, FiguresRun>& figures_runs() {
    static std::map<std::pair<int, int>, FiguresRun> kept;
    return kept;
}

void BM_StartFirstFigures(benchmark::State& state) {
    const int months = static_cast<int>(state.range(0));
    const int busy = static_cast<int>(state.range(1));
    const std::filesystem::path& db = testing::large_world_db(months);
    Result<Day> last = last_day(db);
    if (!last) {
        state.SkipWithError(last.error().c_str());
        return;
    }
    const std::string today = notation::day_text(*last);
    const std::string month_start = notation::day_text(Day{last->year(), last->month(), std::chrono::day{1}});
    // As the window sends them at start: the month so far, and its latest operations.
    const std::string calls =
        R"({"id":1,"cmd":"overview","args":{"start":")" + month_start + R"(","end":")" + today + R"("}})" + "\n" +
        R"({"id":2,"cmd":"operations","args":{"query":{"start":")" + month_start + R"(","end":")" + today +
        R"(","limit":8}}})" + "\n";
    if (!stand_against_scan(state, db, busy, today, calls, {R"({"id":1,"ok":)", R"({"id":2,"ok":)"})) return;
    figures_runs()[{busy, months}] = {state.counters["x_scan"], state.counters["x_scan_cpu"],
                                      state.counters["stand_ms"], state.counters["stand_cpu_ms"]};
}

BENCHMARK(BM_StartFirstFigures)->Apply(worlds_and_loops);

// How far the ratio grows from 50k to 100k operations; and the first figures' own time.
void report_linearity() {
    for (const int busy : {0, 8}) {
        const auto half = ratios().find({busy, 60});
        const auto whole = ratios().find({busy, 120});
        if (half == ratios().end() || whole == ratios().end()) continue;
        std::printf("busy %d: x_scan at 120 months over 60 months: wall %.2f, cpu %.2f\n", busy,
                    whole->second.first / half->second.first, whole->second.second / half->second.second);
    }
    for (const int busy : {0, 8}) {
        const auto half = figures_runs().find({busy, 60});
        const auto whole = figures_runs().find({busy, 120});
        if (half == figures_runs().end() || whole == figures_runs().end()) continue;
        std::printf("busy %d: first figures at 120 months over 60 months: time wall %.2f, cpu %.2f; "
                    "x_scan wall %.2f, cpu %.2f\n",
                    busy, whole->second.ms / half->second.ms, whole->second.cpu_ms / half->second.cpu_ms,
                    whole->second.x_scan / half->second.x_scan, whole->second.x_scan_cpu / half->second.x_scan_cpu);
    }
}

}  // namespace
}  // namespace korvelin

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    korvelin::report_linearity();
    return 0;
}
